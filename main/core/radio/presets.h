// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <QString>

#include "core/common/closed_range.h"
#include "core/radio/demod_mode.h"

// One band of the band plan. `id` is the stable key ("fm", "air", ...) that the scanner plan,
// the activity log, colours, the screens and the map summary use.
struct ListenPreset {
    QString id;
    QString name;
    QString subtitle;
    QString symbol;  // system symbol name of the band's icon
    DemodMode mode;
    double bandwidth = 0.0;          // Hz
    std::vector<ClosedRange> bands;  // Hz, ascending; a band may have several disjoint ranges
    double start = 0.0;              // Hz, tuned when the band is chosen from outside it
    double step = 0.0;               // Hz; each range's grid starts at its lower bound
    QString about;

    // The name cut before its first " (": "Two-way radio (VHF)" gives "Two-way radio".
    QString shortName() const;
    // True when some range holds the frequency (both ends included).
    bool contains(double frequencyHz) const;
    // The nearest channel: counted from the lower bound of the first range holding the
    // frequency, or from 0 Hz outside every range; halves go away from zero. A step that is not
    // above zero leaves the frequency unchanged.
    double snap(double frequencyHz) const;

    friend bool operator==(const ListenPreset&, const ListenPreset&) = default;
};

size_t qHash(const ListenPreset& preset, size_t seed = 0) noexcept;

template <>
struct std::hash<ListenPreset> {
    size_t operator()(const ListenPreset& preset) const noexcept { return qHash(preset); }
};

// The built-in band plan: ten bands in a fixed order (display order of the sidebar and band
// pickers, and the tie-break where bands touch or overlap). Built once, never changed; safe to
// read from any thread.
namespace Presets {

const std::vector<ListenPreset>& all();

// The first band in plan order with a range holding the frequency; nullptr when none does.
const ListenPreset* preset(double frequencyHz);

// The band whose id equals the text exactly (case-sensitive); nullptr otherwise.
const ListenPreset* byID(const QString& id);

}  // namespace Presets
