// SPDX-License-Identifier: MIT
#include "core/share/spectrum_export.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/common/json_coding.h"
#include "core/common/number_text.h"
#include "core/platform/app_paths.h"
#include "core/scanner/activity_log.h"

namespace {

// Seconds and counts stay far below this; the bound keeps sums of rounded values from
// overflowing and keeps NaN and infinities out of the integer conversion.
constexpr std::int64_t kMaxValue = std::int64_t{1} << 53;

std::int64_t rounded(double value) {
    return roundClamped(value, -kMaxValue, kMaxValue, 0);
}

std::int64_t roundedSeconds(double value) {
    return roundClamped(value, 0, kMaxValue, 0);
}

QDateTime toDateTime(Timestamp t) {
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(t).time_since_epoch().count();
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
}

// Per local week hour, the largest value among the given arrays: the all-bands entry rebuilt
// from the bands that may be shared. A sweep covers all its bands at once, so the largest
// observation is the time at least one shared band was watched; busy time is a lower bound.
std::vector<double> largestPerHour(const std::vector<const std::vector<double>*>& arrays) {
    std::vector<double> out;
    for (const auto* a : arrays) {
        if (out.size() < a->size()) {
            out.resize(a->size(), 0.0);
        }
        for (std::size_t i = 0; i < a->size(); ++i) {
            if ((*a)[i] > out[i]) {
                out[i] = (*a)[i];
            }
        }
    }
    return out;
}

SpectrumSummary::Transmitter summarise(const Transmitter& t) {
    SpectrumSummary::Transmitter out;
    out.offsetHz = rounded(t.offsetHz / 50) * 50;
    out.levelDB = rounded(t.levelDB);
    out.kind = kindRawValue(t.kind());
    out.transmissions = t.transmissions;
    out.onAirSeconds = roundedSeconds(t.totalOnAir());
    out.daysHeard = t.days.size();
    return out;
}

}  // namespace

SummarySource SummarySource::of(const ActivityLog& log) {
    return SummarySource{log.channels(), log.bands(), log.stations(), log.transmitters()};
}

namespace SpectrumExport {

int offsetHours(const QTimeZone& zone, Timestamp at) {
    const int seconds = zone.offsetFromUtc(toDateTime(at));
    return static_cast<int>(std::lround(seconds / 3600.0));
}

std::vector<std::int64_t> toUtcWeek(const std::vector<double>& local, int offset) {
    std::vector<std::int64_t> out(kWeekHours, 0);
    for (std::size_t i = 0; i < local.size(); ++i) {
        const auto shifted = static_cast<std::int64_t>(i) - offset;
        const auto slot = ((shifted % kWeekHours) + kWeekHours) % kWeekHours;
        out[slot] = std::min(out[slot] + roundedSeconds(local[i]), kMaxValue);
    }
    return out;
}

QString day(Timestamp t) {
    using namespace std::chrono;
    const year_month_day ymd{floor<days>(t)};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return QString::fromLatin1(text);
}

SpectrumSummary summary(const ActivityLog& log, const ShareChoices& choices, Timestamp now,
                        const QTimeZone& zone) {
    return summary(SummarySource::of(log), choices, now, zone);
}

SpectrumSummary summary(const SummarySource& log, const ShareChoices& choices, Timestamp now,
                        const QTimeZone& zone) {
    const int offset = offsetHours(zone, now);
    const std::set<QString>& excluded = choices.excludedBands;
    const QString& allBands = ActivityLog::kAllBands;
    const auto isExcluded = [&](const QString& id) { return excluded.count(id) > 0; };

    SpectrumSummary s;
    s.contributor = choices.contributor;
    s.generated = day(now);
    s.app = QStringLiteral("Sondrelix ") + AppInfo::version();
    s.grid = choices.sharedGrid;
    if (!choices.antenna.isEmpty()) {
        s.receiver.antenna = choices.antenna;
    }

    // Bands. The log's all-bands entry counts every sweep, so once a swept band is excluded it
    // would still show when that band was watched and busy; it is then rebuilt from the shared
    // bands alone.
    std::vector<const std::vector<double>*> sharedObserved;
    std::vector<const std::vector<double>*> sharedBusy;
    bool excludedWasSwept = false;
    const BandActivity* loggedAll = nullptr;
    for (const auto& [key, band] : log.bands) {
        if (band.presetID == allBands) {
            loggedAll = &band;
        } else if (isExcluded(band.presetID)) {
            excludedWasSwept = true;
        } else {
            sharedObserved.push_back(&band.observed);
            sharedBusy.push_back(&band.busy);
        }
    }
    std::vector<double> allObserved;
    std::vector<double> allBusy;
    bool haveAll = false;
    if (excludedWasSwept) {
        haveAll = !sharedObserved.empty();
        allObserved = largestPerHour(sharedObserved);
        allBusy = largestPerHour(sharedBusy);
    } else if (loggedAll) {
        haveAll = true;
        allObserved = loggedAll->observed;
        allBusy = loggedAll->busy;
    }

    for (const auto& [key, band] : log.bands) {
        if (band.presetID == allBands || isExcluded(band.presetID)) {
            continue;
        }
        s.bands.push_back(SpectrumSummary::Band{band.presetID, toUtcWeek(band.observed, offset),
                                                toUtcWeek(band.busy, offset)});
    }
    if (haveAll && !isExcluded(allBands)) {
        s.bands.push_back(SpectrumSummary::Band{allBands, toUtcWeek(allObserved, offset),
                                                toUtcWeek(allBusy, offset)});
    }
    std::sort(s.bands.begin(), s.bands.end(),
              [](const auto& a, const auto& b) { return a.id < b.id; });

    // The established fingerprints of each channel by tag, as TransmitterBook::on gives them,
    // grouped in one pass: asking the book channel by channel costs channels x transmitters.
    std::map<double, std::vector<const Transmitter*>> fingerprints;
    for (const auto& [id, t] : log.transmitters.all()) {
        if (t.established()) {
            fingerprints[t.channel].push_back(&t);
        }
    }
    for (auto& [channel, list] : fingerprints) {
        std::stable_sort(list.begin(), list.end(), [](const Transmitter* a, const Transmitter* b) {
            return a->tag < b->tag;
        });
    }

    // Channels, lowest frequency first (the log's map order). The period starts with the
    // earliest of them: a channel that is not sent must not date the summary either.
    std::optional<Timestamp> from;
    for (const auto& [frequency, c] : log.channels) {
        if (c.count < kMinTransmissions || isExcluded(c.presetID)) {
            continue;
        }
        SpectrumSummary::Channel out;
        out.frequencyHz = rounded(c.frequency);
        out.band = c.presetID;
        out.mode = c.mode.rawValue();
        out.transmissions = c.count;
        out.onAirSeconds = toUtcWeek(c.onAir, offset);
        if (const auto found = fingerprints.find(c.frequency); found != fingerprints.end()) {
            for (const Transmitter* t : found->second) {
                out.transmitters.push_back(summarise(*t));
            }
        }
        s.channels.push_back(std::move(out));
        if (!from || c.firstHeard < *from) {
            from = c.firstHeard;
        }
    }

    // Stations belong to the broadcast FM band.
    if (!isExcluded(QStringLiteral("fm"))) {
        for (const auto& [frequency, station] : log.stations) {
            // A station no sweep has measured yet (named while listening) is not one the scanner
            // observed.
            if (!station.snrDB) {
                continue;
            }
            // The SNR is a 32-bit float and is rounded as one.
            const float snr = std::round(*station.snrDB);
            s.stations.push_back(SpectrumSummary::Station{rounded(station.frequency),
                                                          rounded(static_cast<double>(snr))});
        }
    }

    double scanned = 0;
    for (double v : allObserved) {
        scanned += v;
    }
    s.period.from = day(from.value_or(now));
    s.period.to = s.generated;
    s.period.scannedSeconds = roundedSeconds(scanned);
    return s;
}

QByteArray json(const SpectrumSummary& summary) {
    return json_coding::dumpPretty(toJson(summary), 2);
}

QString csv(const SpectrumSummary& summary) {
    // Built as UTF-8 bytes and turned into text once: a year of 5,000 channels is tens of
    // megabytes of rows.
    std::string out =
        "contributor,grid,band,frequency_hz,mode,utc_hour_of_week,observed_s,on_air_s\n";
    std::map<QString, const std::vector<std::int64_t>*> observed;
    for (const auto& band : summary.bands) {
        observed.emplace(band.id, &band.observedSeconds);  // the first of equal ids wins
    }
    const auto append = [&out](std::int64_t value) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        out.append(digits, end);
    };
    for (const auto& c : summary.channels) {
        const auto it = observed.find(c.band);
        if (it == observed.end()) {
            continue;
        }
        const std::vector<std::int64_t>& watched = *it->second;
        std::string prefix = (summary.contributor + QLatin1Char(',') + summary.grid
                              + QLatin1Char(',') + c.band + QLatin1Char(','))
                                 .toStdString();
        prefix += std::to_string(c.frequencyHz) + ',' + c.mode.toStdString() + ',';
        for (std::size_t h = 0; h < watched.size() && h < std::size_t(kWeekHours); ++h) {
            if (watched[h] <= 0) {
                continue;
            }
            out += prefix;
            append(static_cast<std::int64_t>(h));
            out += ',';
            append(watched[h]);
            out += ',';
            append(h < c.onAirSeconds.size() ? c.onAirSeconds[h] : 0);
            out += '\n';
        }
    }
    return QString::fromStdString(out);
}

}  // namespace SpectrumExport
