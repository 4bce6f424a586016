// SPDX-License-Identifier: MIT
#pragma once

// What the scanner screen shows of the engine's scan state: the signal list (filtered, then
// sorted stably), the header's subtitle, the band strips with their dots, the band chips and the
// sensitivity scale. Pure functions over copies the caller owns.

#include <array>
#include <optional>
#include <set>
#include <vector>

#include <QString>

#include "core/radio/presets.h"
#include "core/scanner/scan_records.h"

namespace scanrules {

// The list's sort; the titles are the menu's entries, in this order.
enum class Sort { recent, busiest, strongest, frequency };
inline constexpr std::array<Sort, 4> kAllSorts{Sort::recent, Sort::busiest, Sort::strongest,
                                               Sort::frequency};
QString title(Sort sort);

// Shown by default: the signals that count (ActiveSignal::counts), which the subtitle counts and
// the band strips mark. With carriers shown: everything heard on more than one sweep.
bool isListed(const ActiveSignal& signal, bool showInterference);

// Indices into `signals` of the listed ones, sorted by `sort` with equal keys kept in their
// published order. Latest, busiest and strongest put the largest first, frequency the lowest.
std::vector<size_t> listedSignals(const std::vector<ActiveSignal>& found, Sort sort,
                                  bool showInterference);

int countedSignals(const std::vector<ActiveSignal>& found);

// "118.6 MHz · pass 3 · 12 signals" while scanning; otherwise "Not running" or "12 signals
// logged".
QString subtitle(bool scanning, double hopHz, int sweeps, int counted);

// One strip of the band map.
struct BandRow {
    size_t panorama = 0;        // index into the published strips
    bool showTitle = false;     // first strip of its band
    std::vector<size_t> found;  // indices of the counted found inside the range
    std::optional<double> hop;  // while scanning
};
std::vector<BandRow> bandRows(const std::vector<BandPanorama>& panoramas,
                              const std::set<QString>& chosen,
                              const std::vector<ActiveSignal>& found, std::optional<double> hop);

// The bands with a chip: those whose every range starts at 24 MHz or above, in plan order.
std::vector<const ListenPreset*> chipPresets();
// The chosen set after a click on the chip of `id`.
std::set<QString> toggled(std::set<QString> chosen, const QString& id);

// The sensitivity slider runs 6...16 and stands for a threshold of 24 - value dB.
inline constexpr double kSliderMin = 6;
inline constexpr double kSliderMax = 16;
double thresholdForSlider(double value);
double sliderForThreshold(double thresholdDB);

// The header's action is off only when there is no receiver and nothing runs.
bool actionDisabled(bool noDevices, bool idle);

inline const QString kEmptyListScanning = QStringLiteral("Listening for transmissions\u2026");
// The list holds what this run of the scanner found; what earlier runs logged is the activity
// log's, so the idle list never says nothing is logged.
inline const QString kEmptyListIdle = QStringLiteral("Start a scan to list what's on the air.");

}  // namespace scanrules
