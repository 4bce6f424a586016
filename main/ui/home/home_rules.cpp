// SPDX-License-Identifier: MIT
#include "ui/home/home_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/common/formatters.h"
#include "ui/activity/activity_rules.h"

namespace {

// Decides what the home screen lists and how it words it, from plain values and a "now" handed in,
// with no state kept between calls. The screen takes its live signals, header texts and starter
// bands from here, and the cards their lines. snrText() serves both the shown texts and the key by
// which HomeScreen::refresh() detects a change, so the two round a level alike.
constexpr double kLiveAgeS = 4.0;
constexpr double kPlayingRadiusHz = 50'000;
constexpr double kFreshScanHours = 0.02;

// Every count but 1 takes the "s", zero included: "0 channels", "1 channel".
QString plural(qint64 n, const QString& word) {
    return QString::number(n) + QLatin1Char(' ') + word
           + (n == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

std::vector<ActiveSignal> liveNow(const std::vector<ActiveSignal>& found, bool scanning,
                                  Timestamp now) {
    std::vector<ActiveSignal> out;
    if (!scanning) {
        return out;
    }
    for (const ActiveSignal& s : found) {
        // FM is left out because broadcast stations have a section of their own on the screen. The
        // age limit is strict: at exactly 4 s a signal is dropped.
        if (s.countsForListening() && s.presetID != QStringLiteral("fm")
            && secondsBetween(s.lastSeen, now) < kLiveAgeS) {
            out.push_back(s);
        }
    }
    // NaN SNRs sort last instead of breaking the order.
    std::stable_sort(out.begin(), out.end(), [](const ActiveSignal& a, const ActiveSignal& b) {
        // A NaN compares false with everything, which breaks the strict weak ordering
        // std::stable_sort requires. As minus infinity, NaN entries are equal to each other and
        // keep the order they were found in.
        const float x = std::isnan(a.snrDB) ? -INFINITY : a.snrDB;
        const float y = std::isnan(b.snrDB) ? -INFINITY : b.snrDB;
        return x > y;
    });
    return out;
}

qsizetype heardChannelCount(const std::map<double, ChannelActivity>& channels) {
    return std::count_if(channels.begin(), channels.end(),
                         [](const auto& entry) { return entry.second.count >= 2; });
}

QString homeTally(qsizetype heard, qsizetype stations, double scannedSeconds, bool scanning) {
    if (heard == 0 && stations == 0) {
        return scanning ? QStringLiteral("Scanning…") : QStringLiteral("Nothing found yet");
    }
    const QString counts = plural(heard, QStringLiteral("channel")) + QStringLiteral(" · ")
                           + plural(stations, QStringLiteral("FM station"));
    // Stations named while listening reach the log before any scan: nothing was scanned, and the
    // tally does not say "a minute".
    if (!(scannedSeconds > 0)) {
        // The negated test sends NaN here as well as zero and negative times.
        return counts;
    }
    // Only infinity is still caught here; it counts as 0 hours and reads "a minute".
    const double hours = std::isfinite(scannedSeconds) ? scannedSeconds / 3600 : 0;
    QString scanned;
    if (hours < 1) {
        // Minutes are cut, not rounded: 100 s is 1.67 minutes, becomes 1 and reads "a minute",
        // while 3599 s reads "59 minutes". From 3600 s on, the text is "1.0 hours".
        const auto minutes = static_cast<int>(hours * 60);
        scanned = minutes >= 2 ? QString::number(minutes) + QStringLiteral(" minutes")
                               : QStringLiteral("a minute");
    } else {
        scanned = QString::number(hours, 'f', 1) + QStringLiteral(" hours");
    }
    return counts + QStringLiteral(" · ") + scanned + QStringLiteral(" scanned");
}

QString homeActionCaption(bool scanning, double scannedSeconds) {
    if (scanning) {
        return QStringLiteral("Pause scan");
    }
    return scannedSeconds / 3600 < kFreshScanHours ? QStringLiteral("Start scanning")
                                                   : QStringLiteral("Scan again");
}

bool stationPlaying(bool listening, DemodMode mode, double tunedHz, double stationHz) {
    // The limit itself is outside: tuned to 100.00 MHz, a station at 100.05 MHz does not count as
    // playing.
    return listening && mode == DemodMode::wfm && std::fabs(tunedHz - stationHz) < kPlayingRadiusHz;
}

std::vector<const ListenPreset*> starterPresets() {
    std::vector<const ListenPreset*> out;
    // The order of the ids is the order of the tiles. An id without a preset is skipped, so the
    // list can be shorter or empty.
    for (const char* id : {"fm", "air", "marine", "pmr"}) {
        if (const ListenPreset* p = Presets::byID(QString::fromLatin1(id))) {
            out.push_back(p);
        }
    }
    return out;
}

std::optional<std::pair<int, double>> hourPeak(const WeekProfile& hourly) {
    std::optional<std::pair<int, double>> peak;
    for (int h = 0; h < static_cast<int>(hourly.size()); ++h) {
        const auto& v = hourly[h];
        // Absent and non-finite hours are passed over. A peak of 0 is still returned; busyText()
        // is what turns it into "Quiet so far".
        if (v && std::isfinite(*v) && (!peak || *v > peak->second)) {
            peak = std::make_pair(h, *v);
        }
    }
    return peak;
}

int hoursCovered(const WeekProfile& hourly) {
    return coveredHours(hourly);
}

QString busyText(const std::optional<std::pair<int, double>>& peak, int hoursCovered) {
    // This test comes before the coverage test, so a channel with no activity reads "Quiet so far"
    // even with two hours covered, while a positive peak over five hours gives an empty text.
    if (!peak || !(peak->second > 0)) {
        return QStringLiteral("Quiet so far");
    }
    if (hoursCovered < 6) {
        return {};
    }
    return QStringLiteral("Busiest around %1:00").arg(peak->first, 2, 10, QLatin1Char('0'));
}

QString channelCardHistory(const ChannelActivity& channel, Timestamp now) {
    return QStringLiteral("Heard ") + QString::number(channel.count) + QStringLiteral("× · ")
           + formatDuration(channel.totalOnAir()) + QStringLiteral(" on air · ")
           + agoText(channel.lastHeard, now);
}

QString channelCardFrequency(double hz) {
    return formatMHzNumber(hz, 4);
}

QString channelCardBandName(const QString& presetID) {
    const ListenPreset* preset = Presets::byID(presetID);
    return preset ? preset->name : QStringLiteral("Channel");
}

QString snrText(double snrDB) {
    // The bound of 1e9 keeps the value well within qint64, since converting an out-of-range double
    // is undefined. Below it the fraction is dropped: 23.9 gives "23" and -0.5 gives "0".
    if (!std::isfinite(snrDB) || std::fabs(snrDB) > 1e9) {
        return QStringLiteral("–");
    }
    return QString::number(static_cast<qint64>(std::trunc(snrDB)));
}

// The level has to stay the last part and " · " the separator: LiveSignalCard splits the text
// there and moves the last part to the front.
QString liveCardDetail(const ActiveSignal& signal) {
    const ListenPreset* preset = Presets::byID(signal.presetID);
    const QString snr = snrText(signal.snrDB);
    return (preset ? preset->name : QStringLiteral("Signal")) + QStringLiteral(" · ")
           + signal.mode.friendlyName() + QStringLiteral(" · ") + snr
           + (std::isfinite(signal.snrDB) ? QStringLiteral(" dB") : QString());
}

StationTexts stationTexts(const ActivityStation& station) {
    if (station.name && !station.name->isEmpty()) {
        return {*station.name, formatMHz(station.frequency, 1)};
    }
    // A missing SNR becomes NaN, so it takes the same path as an unusable one: "Signal –" without
    // a unit.
    const double snrDB = station.snrDB.value_or(std::numeric_limits<double>::quiet_NaN());
    return {formatMHzNumber(station.frequency, 1) + QStringLiteral(" FM"),
            QStringLiteral("Signal ") + snrText(snrDB)
                + (std::isfinite(snrDB) ? QStringLiteral(" dB") : QString())};
}

int litBars(double level) {
    if (!std::isfinite(level)) {
        return 0;
    }
    int lit = 0;
    for (int i = 0; i < 4; ++i) {
        // The thresholds are 0, 0.25, 0.5 and 0.75, all strict: 0 lights no bar, 0.01 lights one,
        // 0.5 two, and anything above 0.75 all four.
        if (level > 0.25 * i) {
            ++lit;
        }
    }
    return lit;
}
