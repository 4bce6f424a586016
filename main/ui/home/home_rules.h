// SPDX-License-Identifier: MIT
#pragma once

// What the home screen ("Near you") shows: the signals on air now, the header's tally and
// caption, which station is playing, the starter bands, and the texts of its cards and tiles.
// Pure functions over the engine's and the log's values and an explicit "now".

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <QString>

#include "core/radio/demod_mode.h"
#include "core/radio/presets.h"
#include "core/scanner/activity_records.h"
#include "core/scanner/scan_records.h"
#include "ui/activity/activity_chart_rules.h"

// The live cards: confirmed, non-interference, non-digital, non-FM signals seen less than 4 s ago,
// strongest first (stable). Empty unless scanning.
std::vector<ActiveSignal> liveNow(const std::vector<ActiveSignal>& found, bool scanning,
                                  Timestamp now);
inline constexpr int kLiveCards = 6;
inline constexpr int kBusyChannels = 12;

// Channels heard at least twice.
qsizetype heardChannelCount(const std::map<double, ChannelActivity>& channels);

// "12 channels · 3 FM stations · 1.5 hours scanned", or "Scanning…"/"Nothing found yet"; without
// the scan time while nothing has been scanned.
QString homeTally(qsizetype heard, qsizetype stations, double scannedSeconds, bool scanning);
// "Pause scan", "Start scanning" (under 72 s scanned) or "Scan again".
QString homeActionCaption(bool scanning, double scannedSeconds);

// The receiver plays a station: listening in wide FM less than 50 kHz from it.
bool stationPlaying(bool listening, DemodMode mode, double tunedHz, double stationHz);

// The starter tiles: "fm", "air", "marine", "pmr", those the band plan has.
std::vector<const ListenPreset*> starterPresets();

// ---- channel card ----
// The busiest hour of a typical day (earliest on ties), none when every hour is absent.
std::optional<std::pair<int, double>> hourPeak(const WeekProfile& hourly);
int hoursCovered(const WeekProfile& hourly);
// "Quiet so far", "" (too few hours to say) or "Busiest around 07:00".
QString busyText(const std::optional<std::pair<int, double>>& peak, int hoursCovered);
// "Heard 3× · 1:15 on air · 5 min ago"
QString channelCardHistory(const ChannelActivity& channel, Timestamp now);
// "118.1000"
QString channelCardFrequency(double hz);
QString channelCardBandName(const QString& presetID);

// ---- live card, station tile, bars ----
// The SNR cut to a whole number, "–" when it is not finite.
QString snrText(double snrDB);
// "Aircraft · AM · 23 dB"
QString liveCardDetail(const ActiveSignal& signal);
struct StationTexts {
    QString title;
    QString detail;
};
StationTexts stationTexts(const ActivityStation& station);
// How many of the four bars light for a level (1 = full); none for a level that is not finite.
int litBars(double level);
