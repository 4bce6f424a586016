// SPDX-License-Identifier: MIT
#include "ui/listen/listen_text_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

#include "core/common/formatters.h"
#include "core/common/number_text.h"
#include "core/radio/band_conventions.h"
#include "core/scanner/activity_log.h"

namespace listen_text {

// Turns radio state into the wording, small numeric choices and sorted lists of the Listen screen.
// No function keeps state: the current time is passed in, and nextSignalLevel needs its previous
// result handed back on the next call. receptionStatus words a level on that same 0 to 2 scale.
// recentChannels builds on recentSignals and adds logged channels, while toneText can print what
// toneRound returns.
DemodMode sidebandMode(double frequency) {
    return conventionalSideband(frequency);
}

QString modeBadgeName(DemodMode mode) {
    if (mode == DemodMode::usb || mode == DemodMode::lsb) {
        return QStringLiteral("Sideband");
    }
    return mode.friendlyName();
}

QString fineTuneLabel(int stepHz) {
    return (stepHz > 0 ? QStringLiteral("+") : QString()) + QString::number(stepHz)
           + QStringLiteral(" Hz");
}

QString recordSizeNote(double sampleRate) {
    // The upper clamp keeps the byte count at 2.4e14 or less, well inside 64 bits; a rate that is
    // not finite counts as 0.
    const double rate = std::isfinite(sampleRate) ? std::clamp(sampleRate, 0.0, 1e12) : 0.0;
    // Whole bytes per minute, then whole megabytes: thousandths of a gigabyte, truncated.
    const auto bytes = static_cast<std::int64_t>(std::llround(rate * 4.0 * 60.0));
    // At 2,400,000 samples per second this is 576,000,000 bytes, so 576 thousandths and the text
    // "0.576".
    const std::int64_t thousandths = bytes / 1'000'000;
    QString n = QString::number(thousandths / 1000);
    std::int64_t frac = thousandths % 1000;
    if (frac != 0) {
        // Padding to three digits keeps the place value: 2050 thousandths gives "050", trimmed to
        // "05", so "2.05" and not "2.5".
        QString digits = QStringLiteral("%1").arg(frac, 3, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0'))) {
            digits.chop(1);
        }
        n += QLatin1Char('.') + digits;
    }
    return QStringLiteral("Saves everything the receiver sees (") + formatFixed(rate / 1e6, 1)
           + QStringLiteral(
               " MHz wide) so you can replay it later and tune to any station in it. "
               "About ")
           + n + QStringLiteral(" GB per minute.");
}

QString recordButtonText(bool recording, bool transmissionsMode, int clips) {
    if (!recording) {
        return QStringLiteral("Record");
    }
    if (transmissionsMode) {
        return formatCount(clips, QStringLiteral("clip"), QStringLiteral("clips"));
    }
    return QStringLiteral("Recording");
}

QString noiseWord(double value) {
    // Written as a negation so that NaN also reads as Off.
    if (!(value > 0)) {
        return QStringLiteral("Off");
    }
    if (value < 0.35) {
        return QStringLiteral("Light");
    }
    if (value < 0.7) {
        return QStringLiteral("Medium");
    }
    return QStringLiteral("Strong");
}

float toneRound(double value) {
    // Checked before the clamp, which would let NaN through and turn an infinity into 12 or -12.
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
    if (!std::isfinite(value)) {
        return 0.0f;
    }
    return static_cast<float>(std::round(std::clamp(value, -12.0, 12.0)));
}

QString toneText(float db) {
    // Negative zero equals zero here, so a value such as -0.4 rounded by toneRound prints "0 dB"
    // and not "-0 dB".
    if (db == 0.0f || !std::isfinite(db)) {
        return QStringLiteral("0 dB");
    }
    return QString::asprintf("%+.0f dB", static_cast<double>(db));
}

// Moves at most one level per call, and the thresholds for falling lie below those for rising so
// that a wavering signal does not flicker. Level 0 becomes 1 at 6 dB and returns to 0 only below
// 3.5; level 1 becomes 2 at 12 dB and falls back below 8.5. From 0, a reading of 20 dB needs two
// calls to reach 2.
int nextSignalLevel(int level, float snr) {
    static constexpr float kUp[] = {6.0f, 12.0f};
    static constexpr float kDown[] = {3.5f, 8.5f};
    level = std::clamp(level, 0, 2);
    if (level <= 1 && snr >= kUp[level]) {
        return level + 1;
    }
    if (level >= 1 && snr < kDown[level - 1]) {
        return level - 1;
    }
    return level;
}

Status receptionStatus(bool listeningOrReplaying, bool reachable, int level, bool squelchOn,
                       const std::optional<QString>& noSound) {
    using Tone = Status::Tone;
    // The order of the tests is their priority: missing sound hides the tuning-range warning, and
    // both hide the signal level. The squelch matters only once the level is neither 1 nor 2.
    if (!listeningOrReplaying) {
        return {QStringLiteral("Not listening"), QStringLiteral("pause.circle"), Tone::faint};
    }
    if (noSound) {
        // The slashed speaker says there is no sound; the words say why (the screen's minimum
        // width has no room for both).
        return {*noSound, QStringLiteral("speaker.slash.fill"), Tone::amber};
    }
    if (!reachable) {
        return {QStringLiteral("This receiver can't tune 250 to 420 MHz"),
                QStringLiteral("exclamationmark.triangle"), Tone::amber};
    }
    if (level == 1) {
        return {QStringLiteral("Weak signal"), QStringLiteral("waveform"), Tone::amber};
    }
    if (level == 2) {
        return {QStringLiteral("Signal on this channel"),
                QStringLiteral("dot.radiowaves.left.and.right"), Tone::teal};
    }
    if (squelchOn) {
        return {QStringLiteral("Quiet, waiting for someone to talk"), QStringLiteral("ear"),
                Tone::dim};
    }
    return {QStringLiteral("No signal on this channel right now"), QStringLiteral("ear"),
            Tone::dim};
}

QString noSoundHelp() {
    return QStringLiteral(
        "Sondrelix tries the sound output again every few seconds and plays as soon as it is "
        "back.\nIf the sound doesn't come back, check the computer's sound settings.");
}

std::vector<ActiveSignal> recentSignals(const std::vector<ActiveSignal>& found,
                                        const QString& presetID) {
    std::vector<ActiveSignal> list;
    for (const ActiveSignal& s : found) {
        if (s.presetID == presetID && s.countsForListening()) {
            list.push_back(s);
        }
    }
    // Newest first; the stable sort keeps signals with equal times in the order they were found.
    std::stable_sort(list.begin(), list.end(), [](const ActiveSignal& a, const ActiveSignal& b) {
        return a.lastSeen > b.lastSeen;
    });
    return list;
}

std::vector<RecentChannel> recentChannels(const std::vector<ActiveSignal>& found,
                                          const std::map<double, ChannelActivity>& logged,
                                          const QString& presetID, Timestamp now) {
    std::vector<RecentChannel> list;
    // Frequencies already listed from the scan. A logged channel on exactly the same frequency is
    // skipped, so the scan's mode, time and count win and no duplicate comes from the log.
    std::set<double> held;
    for (const ActiveSignal& s : recentSignals(found, presetID)) {
        list.push_back({s.frequency, s.mode, s.lastSeen, s.hits});
        held.insert(s.frequency);
    }
    const Timestamp since = addSeconds(now, -ActivityLog::kKeepTransmissionsS);
    for (const auto& [frequency, c] : logged) {
        if (c.presetID == presetID && c.lastHeard >= since && held.count(frequency) == 0) {
            list.push_back({frequency, c.mode, c.lastHeard, c.count});
        }
    }
    std::stable_sort(list.begin(), list.end(), [](const RecentChannel& a, const RecentChannel& b) {
        return a.lastHeard > b.lastHeard;
    });
    return list;
}

double checkOnFMFrequency(const std::vector<ActiveSignal>& found) {
    const ActiveSignal* best = nullptr;
    for (const ActiveSignal& s : found) {
        if (s.presetID != QStringLiteral("fm") || !s.counts()) {
            continue;
        }
        // The strict comparison keeps the first of equally strong stations. With no counted FM
        // signal the result is 104.9 MHz.
        if (best == nullptr || s.snrDB > best->snrDB) {
            best = &s;
        }
    }
    return best != nullptr ? best->frequency : 104'900'000.0;
}

bool seenJustNow(Timestamp lastSeen, Timestamp now) {
    // Exactly five seconds is already too old, while a lastSeen later than now still counts.
    return now - lastSeen < std::chrono::seconds(5);
}

QString pillTooltip(const QString& relative, std::int64_t hits) {
    return QStringLiteral("Last heard ") + relative + QStringLiteral(", ")
           + formatCount(hits, QStringLiteral("time"), QStringLiteral("times"));
}

std::vector<ActivityStation> topStations(const std::map<double, ActivityStation>& stations) {
    std::vector<ActivityStation> list;
    list.reserve(stations.size());
    for (const auto& [frequency, station] : stations) {
        list.push_back(station);
    }
    // The map is walked in ascending frequency and the sort is stable, so equally strong stations
    // stay lowest frequency first.
    std::stable_sort(
        list.begin(), list.end(),
        [](const ActivityStation& a, const ActivityStation& b) { return a.snrDB > b.snrDB; });
    // Resizing a shorter list would pad it with empty stations.
    if (list.size() > 5) {
        list.resize(5);
    }
    return list;
}

QString quickStartText(double frequency) {
    return QStringLiteral("Press Listen to tune in to ") + formatMHz(frequency, 4)
           + QStringLiteral(
               ". Click the frequency to type another, or scroll over a digit to tune "
               "it.");
}

QString bookmarkName(const std::optional<QString>& presetName, double frequency) {
    const QString mhz = formatMHz(frequency);
    return presetName ? *presetName + QLatin1Char(' ') + mhz : mhz;
}

}  // namespace listen_text
