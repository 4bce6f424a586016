// SPDX-License-Identifier: MIT
// The spectrum summary of a year-long log: 5,000 channels heard in every hour of the week, ten
// bands and the all-bands entry, 2,000 transmitter fingerprints (the book's limit) and 40 FM
// stations; then its JSON and CSV. Goal: the summary in under 50 ms, since the contribution
// screen rebuilds it on every redraw.

#include <random>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "core/scanner/transmitter.h"
#include "core/share/spectrum_export.h"

namespace {

// Builds a synthetic year of listening once and times three steps over it: making the summary,
// then turning a finished summary into JSON and into CSV. The log is a shared constant, filled on
// the first call to yearLog() before any timed loop runs. The two export benchmarks make their
// summary up front, so their figures cover the export alone.
struct YearLog {
    std::map<double, ChannelActivity> channels;
    std::map<QString, BandActivity> bands;
    std::map<double, ActivityStation> stations;
    TransmitterBook transmitters;

    SummarySource source() const { return SummarySource{channels, bands, stations, transmitters}; }
};

const YearLog& yearLog() {
    static const YearLog log = [] {
        YearLog y;
        // A fixed seed repeats the same activity figures on each run; the transmitter ids further
        // down are random all the same.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> seconds(0, 300);
        const Timestamp start = fromUnixSeconds(1'740'000'000);
        QStringList ids;
        for (const char* id :
             {"air", "fm", "ham2m", "ham70", "hamhf", "marine", "pmr", "sw", "uhfbiz", "vhfbiz"}) {
            ids.append(QString::fromLatin1(id));
        }
        const auto randomWeek = [&] {
            // One value per hour of the week, 7 × 24 = 168, each between 0 and 300 seconds.
            std::vector<double> w(168);
            for (double& v : w) {
                v = seconds(random);
            }
            return w;
        };
        for (const QString& id : ids) {
            y.bands[id] = BandActivity{id, randomWeek(), randomWeek()};
        }
        y.bands[QStringLiteral("*")] =
            BandActivity{QStringLiteral("*"), randomWeek(), randomWeek()};
        nlohmann::json book{
            {"all", nlohmann::json::array()}
        };
        for (int i = 0; i < 5000; ++i) {
            ChannelActivity c;
            // Channels lie 12.5 kHz apart from 30 MHz to 92.4875 MHz. The frequency is the map
            // key, so the steps must stay distinct or entries would replace each other.
            c.frequency = 30e6 + i * 12'500.0;
            c.presetID = ids[i % ids.size()];
            c.mode = DemodMode::nfm;
            c.onAir = randomWeek();
            c.count = 3 + i % 50;
            c.firstHeard = addSeconds(start, (i % 365) * 86'400.0);
            y.channels[c.frequency] = c;
            // Every fifth channel gets two transmitters: 1,000 × 2 = 2,000. With ten band ids in
            // rotation, i % 10 is 0 or 5 here, so they all belong to "air" or "marine".
            if (i % 5 == 0) {
                for (const char* tag : {"A", "B"}) {
                    Transmitter t;
                    t.id = QUuid::createUuid();
                    t.channel = c.frequency;
                    t.presetID = c.presetID;
                    t.tag = QString::fromLatin1(tag);
                    t.samples = 12;
                    t.transmissions = 9;
                    t.onAir = randomWeek();
                    t.days = {QStringLiteral("2025-03-01"), QStringLiteral("2025-03-02")};
                    book["all"].push_back(toJson(t));
                }
            }
        }
        for (int i = 0; i < 40; ++i) {
            const double f = 87.6e6 + i * 500'000.0;
            y.stations[f] = ActivityStation{f, 20.5f, start, {}};
        }
        // The book is filled through its JSON form, which is why the transmitters were gathered
        // under "all" first.
        y.transmitters = TransmitterBook::fromJson(book);
        return y;
    }();
    return log;
}

const ShareChoices kChoices{{QStringLiteral("pmr")},
                            QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"),
                            QStringLiteral("JF96fc"),
                            QString()};
// A fixed time, about 359 days after the log's start, keeps the summary independent of the day the
// bench runs.
const Timestamp kNow = fromUnixSeconds(1'771'000'000);

void summaryOfAYear(benchmark::State& state) {
    const YearLog& log = yearLog();
    for (auto _ : state) {
        // A fixed offset of two hours east of UTC, so neither the machine's time zone nor daylight
        // saving affects the result.
        auto s = SpectrumExport::summary(log.source(), kChoices, kNow, QTimeZone(7200));
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(summaryOfAYear)->Unit(benchmark::kMillisecond);

void jsonOfAYear(benchmark::State& state) {
    const auto s = SpectrumExport::summary(yearLog().source(), kChoices, kNow, QTimeZone(7200));
    for (auto _ : state) {
        benchmark::DoNotOptimize(SpectrumExport::json(s));
    }
}
BENCHMARK(jsonOfAYear)->Unit(benchmark::kMillisecond);

void csvOfAYear(benchmark::State& state) {
    const auto s = SpectrumExport::summary(yearLog().source(), kChoices, kNow, QTimeZone(7200));
    for (auto _ : state) {
        benchmark::DoNotOptimize(SpectrumExport::csv(s));
    }
}
BENCHMARK(csvOfAYear)->Unit(benchmark::kMillisecond);

}  // namespace
