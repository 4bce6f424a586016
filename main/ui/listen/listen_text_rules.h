// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <QString>

#include "core/radio/demod_mode.h"
#include "core/scanner/activity_records.h"
#include "core/scanner/scan_records.h"

// Texts and choices of the Listen screen's panels: mode, record, sound, reception status, the
// quiet-band helper and the quick start.
namespace listen_text {

// "Sideband" decodes as lower sideband below 10 MHz and upper from 10 MHz up.
DemodMode sidebandMode(double frequency);
// The badge's mode name: "Sideband" for either sideband, else the mode's friendly name.
QString modeBadgeName(DemodMode mode);
// "-100 Hz", "+10 Hz".
QString fineTuneLabel(int stepHz);

// The band recording's note: rate in MHz with one decimal and the size of one minute in GB,
// truncated to whole megabytes so 2.4 MS/s reads 0.576, never 0.575.
QString recordSizeNote(double sampleRate);
// "Record", "<n> clips" (no singular form) or "Recording".
QString recordButtonText(bool recording, bool transmissionsMode, int clips);

// The noise-reduction word: "Off", "Light", "Medium" from 0.35, "Strong" from 0.7.
QString noiseWord(double value);
// A tone slider's value stored in whole decibels, halves away from zero.
float toneRound(double value);
// "0 dB", "+3 dB", "-4 dB".
QString toneText(float db);

// Signal level with hysteresis: 0 none, 1 weak, 2 signal. Up at 6 and 12 dB, down below 3.5 and
// 8.5 dB, at most one step per change.
int nextSignalLevel(int level, float snr);

struct Status {
    QString text;
    QString symbol;
    enum class Tone { faint, amber, teal, dim } tone;
};
// `noSound`: why the listening or replay plays no sound (the engine's audio failure), if it does
// not; it is shown as it stands, with the slashed speaker, before everything about the signal.
Status receptionStatus(bool listeningOrReplaying, bool reachable, int level, bool squelchOn,
                       const std::optional<QString>& noSound = std::nullopt);
// What the engine does about an output without sound, and what is left to the user.
QString noSoundHelp();

// The helper's list: this band's confirmed, real, analogue found, latest first (stable).
std::vector<ActiveSignal> recentSignals(const std::vector<ActiveSignal>& found,
                                        const QString& presetID);

// A channel the quiet-band helper offers, from the scanner's table or from the activity log.
struct RecentChannel {
    double frequency = 0;
    DemodMode mode;
    Timestamp lastHeard{};
    std::int64_t times = 0;  // the scanner's sweeps with it, or the log's transmissions
};
// The scanner's signals of recentSignals(), then the channels of this band that the activity log
// heard within its week of transmissions and the scanner does not hold (after a restart it holds
// none): latest first, the scanner's first among equals.
std::vector<RecentChannel> recentChannels(const std::vector<ActiveSignal>& found,
                                          const std::map<double, ChannelActivity>& logged,
                                          const QString& presetID, Timestamp now);
// The frequency "Check on FM radio" tunes: the strongest confirmed FM signal (the first of equals),
// else 104.9 MHz.
double checkOnFMFrequency(const std::vector<ActiveSignal>& found);
// A pill carries the waves symbol while the signal was seen less than 5 s ago.
bool seenJustNow(Timestamp lastSeen, Timestamp now);
QString pillTooltip(const QString& relative, std::int64_t hits);

// The quick start's stations: highest SNR first (stable), at most five.
std::vector<ActivityStation> topStations(const std::map<double, ActivityStation>& stations);
QString quickStartText(double frequency);

// "118.1 MHz" inside a preset: "<name> 118.100 MHz"; else "118.100 MHz".
QString bookmarkName(const std::optional<QString>& presetName, double frequency);

}  // namespace listen_text
