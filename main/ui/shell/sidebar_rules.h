// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <vector>

#include <QString>

#include "core/radio/activity.h"
#include "core/radio/bookmark_store.h"
#include "core/radio/demod_mode.h"
#include "core/scanner/activity_records.h"
#include "core/scanner/scan_records.h"
#include "core/station/station_live.h"
#include "ui/shell/screen_rules.h"

// The sidebar's texts, recomputed from the stores on every change. Counts are plain decimals and
// "·" is U+00B7.
namespace SidebarText {

// How long a status line may be. A row shows the full form where it fits on one line and the
// compact one (the frequency without its unit) where it does not.
enum class Form { full, compact };

// The tuned frequency as the sidebar shows it: 1 decimal in wide FM, 4 otherwise (the digits a
// channel needs beyond those), with " MHz" in the full form.
QString frequency(double hz, DemodMode mode, Form form = Form::full);

// "Near you": channels heard more than once plus named broadcast stations.
QString nearYou(const std::map<double, ChannelActivity>& channels, std::size_t stations);
// While listening or replaying without sound (`sound` false) the row says so instead of playing.
QString listen(Activity activity, double frequencyHz, DemodMode mode, bool sound = true,
               Form form = Form::full);
// Counts the confirmed signals that are not interference.
QString scanner(Activity activity, const std::vector<ActiveSignal>& found);
QString aircraft(Activity activity, std::size_t aircraftCount);
QString activity(const std::map<double, ChannelActivity>& channels);
QString transmitters(std::size_t regulars);
QString recordings(bool recordingAudio, std::size_t items);
QString spectrumMap(bool sharing, const QString& grid);

// A bookmark row: "<MHz, 4 decimals> · <mode>", and the band's symbol or a star outside every
// band.
QString bookmark(const Bookmark& bookmark);
QString bookmarkSymbol(double frequencyHz);

// What this computer listens to through a paired station.
struct StationListening {
    double frequency = 0;  // Hz
    DemodMode mode;
    bool sound = true;  // false while this computer's sound output is missing
};
// A paired station's row, first rule that applies: listening to it from here; its live activity
// while it answers; "Offline" after a failed poll; "Connecting…" before the first answer.
// `reachable` is none until the station was polled; `live` is its last live answer, if any.
QString station(const std::optional<StationListening>& listening, std::optional<bool> reachable,
                const StationLive* live, Form form = Form::full);
// "Add a station": how many unpaired stations the local network shows.
QString addStation(std::size_t unpaired);
// The station row's context-menu item that removes it, and the confirmation's title and text.
QString removeStationItem(const QString& name);
QString removeStationTitle(const std::optional<QString>& name);
QString removeStationMessage();

// The bands header's help text.
QString bandsHelp(bool showBands);

}  // namespace SidebarText

// Whether the screen row of `kind` carries the live mark while the engine does `activity`.
bool sidebarRowLive(Screen::Kind kind, Activity activity);
