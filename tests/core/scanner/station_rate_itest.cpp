// SPDX-License-Identifier: MIT
// Measurement: how often the scanner reports each FM broadcast of a realistic band as a station.
// Every run puts five stereo stations with RDS and programme-like audio (speech or music, seeded)
// at 15, 22, 30, 38 and 45 dB above the noise (carrier over noise in 200 kHz) on random channels
// of the FM band at least 400 kHz apart, and sweeps the band eight times through the scanner's
// hop analysis and sweep end at the defaults; every hop sees a new stretch of the programmes and
// new noise. Prints, per level and programme style, the share of sweeps that reported the station
// on its channel and why the others did not. Fails when a station 30 dB or more above the noise
// is missed in more than 1 % of sweeps, or a station is reported on a channel where there is
// none. Labelled long: about a minute on four threads (more on a busy machine).
// SONDRELIX_STATION_RUNS sets the number of runs (default 64).
// clang-format off
#include "programme_broadcast.h"
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/scanner/scanner.h"
#include "scanner_fixtures.h"
#include "scanner_fixtures_scan.h"

namespace {

namespace sig = scannertest::sig;

constexpr double kRate = 7'200'000;
constexpr int kFft = 8192;
constexpr unsigned kFrames = 16;
constexpr double kNoisePower = 1e-6;  // over the whole 7.2 MHz
constexpr int kSweepsPerRun = 8;
constexpr double kLevelsDb[] = {15, 22, 30, 38, 45};
constexpr int kLevels = static_cast<int>(std::size(kLevelsDb));
constexpr double kStrongDb = 30;  // a station this far above the noise is a strong one

// What became of one station in one sweep.
enum Outcome { kReported, kNotSeen, kTooWeak, kTooNarrow, kOutcomes };
const char* const kOutcomeNames[] = {"reported", "not seen", "SNR < 15", "width <= 60k"};
const char* const kStyleNames[] = {"speech", "music"};

struct Tally {
    long counts[kLevels][2][kOutcomes] = {};  // level, style (speech, music), outcome
    long wrongChannel = 0;                    // stations reported on a channel where no station is
    void add(const Tally& o) {
        for (int l = 0; l < kLevels; ++l) {
            for (int st = 0; st < 2; ++st) {
                for (int k = 0; k < kOutcomes; ++k) {
                    counts[l][st][k] += o.counts[l][st][k];
                }
            }
        }
        wrongChannel += o.wrongChannel;
    }
    long sweeps(int level, int style) const {
        long n = 0;
        for (long c : counts[level][style]) {
            n += c;
        }
        return n;
    }
};

struct Station {
    double frequency;
    double amplitude;
    int level;  // index into kLevelsDb
    scannertest::ProgrammeBroadcast programme;
};

Tally runOnce(std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);

    // Five channels on the 100 kHz grid from 88.1 to 107.9 MHz, at least 400 kHz apart.
    std::vector<double> channels;
    while (channels.size() < static_cast<size_t>(kLevels)) {
        const double f = 88'100'000 + 100'000 * std::floor(unit(rng) * 199);
        bool clear = true;
        for (double c : channels) {
            clear = clear && std::abs(c - f) >= 400'000;
        }
        if (clear) {
            channels.push_back(f);
        }
    }
    std::vector<Station> stations;
    for (int l = 0; l < kLevels; ++l) {
        const double snr = std::pow(10.0, kLevelsDb[l] / 10);
        const double amplitude = std::sqrt(snr * kNoisePower * 200'000 / kRate);
        const auto style = unit(rng) < 0.5 ? scannertest::ProgrammeBroadcast::Style::speech
                                           : scannertest::ProgrammeBroadcast::Style::music;
        stations.push_back(
            Station{channels[static_cast<size_t>(l)], amplitude, l,
                    scannertest::ProgrammeBroadcast(rng(), style, 0.28 + 0.15 * unit(rng))});
    }

    scannertest::FakeClock clock;
    ScanConfig config = scannertest::defaultConfig();
    config.sampleRate = kRate;
    config.fftSize = kFft;
    Scanner scan(config, clock.clock());
    scan.plan(scannertest::presets({QStringLiteral("fm")}));
    const std::vector<double> hops = scan.plannedHops();
    const ListenPreset& fm = *Presets::byID(QStringLiteral("fm"));

    const size_t pairs = static_cast<size_t>(kFrames) * kFft;
    std::vector<float> iq(2 * pairs), part(2 * pairs);
    Tally tally;
    double programmeTime = 3600 * unit(rng);
    for (int sweep = 0; sweep < kSweepsPerRun; ++sweep) {
        const Timestamp started = *clock.now;
        std::set<double> seen;
        for (double centre : hops) {
            // A hop takes some 20 to 50 ms, the whole sweep of the default bands a few seconds.
            programmeTime += 0.02 + 0.03 * unit(rng);
            std::fill(iq.begin(), iq.end(), 0.0f);
            for (const Station& s : stations) {
                const double offset = s.frequency - centre;
                if (std::abs(offset) < kRate / 2) {
                    s.programme.render(part.data(), pairs, kRate, offset, s.amplitude,
                                       programmeTime);
                    for (size_t i = 0; i < iq.size(); ++i) {
                        iq[i] += part[i];
                    }
                }
            }
            sig::addNoise(iq.data(), pairs, kNoisePower, rng);
            for (double c : scan.analyseFrames(iq.data(), kFrames, centre)) {
                seen.insert(c);
            }
        }
        programmeTime += 2 + 3 * unit(rng);
        clock.advance(5);
        const SweepReport report = scan.finishSweep(seen, started, {QStringLiteral("fm")});

        const auto snap = scan.snapshot();
        // A fresh scan lists a station once two sweeps in a row have heard it: the first sweep
        // lists none by design, so the share is of the sweeps after it.
        for (const Station& s : stations) {
            if (sweep == 0) {
                break;
            }
            const double channel = fm.snap(s.frequency);
            Outcome outcome = kNotSeen;
            for (const auto& st : report.stations) {
                if (st.frequency == channel) {
                    outcome = kReported;
                }
            }
            if (outcome != kReported && seen.count(channel)) {
                for (const ActiveSignal& a : snap.activeSignals) {
                    if (a.frequency == channel) {
                        outcome = a.snrDB < 15 ? kTooWeak : kTooNarrow;
                    }
                }
            }
            const int style = s.programme.style() == scannertest::ProgrammeBroadcast::Style::music;
            ++tally.counts[s.level][style][outcome];
        }
        for (const auto& st : report.stations) {
            bool known = false;
            for (const Station& s : stations) {
                known = known || st.frequency == fm.snap(s.frequency);
            }
            tally.wrongChannel += known ? 0 : 1;
        }
    }
    return tally;
}

TEST(StationRate, StrongBroadcastsAreReportedInEverySweep) {
    int runs = 64;
    if (const char* text = std::getenv("SONDRELIX_STATION_RUNS")) {
        runs = std::clamp(std::atoi(text), 1, 100'000);
    }
    Tally total;
    std::mutex mutex;
    std::vector<std::thread> workers;
    std::atomic<int> next{0};
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            for (int r = next++; r < runs; r = next++) {
                const Tally t = runOnce(1000 + static_cast<std::uint64_t>(r));
                std::lock_guard<std::mutex> g(mutex);
                total.add(t);
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }

    std::printf("%d runs of %d sweeps; share of sweeps that reported each station on its channel\n",
                runs, kSweepsPerRun);
    std::printf("level  style    reported  | misses: %-9s %-9s %-12s\n", kOutcomeNames[kNotSeen],
                kOutcomeNames[kTooWeak], kOutcomeNames[kTooNarrow]);
    double strong = 1;
    for (int l = 0; l < kLevels; ++l) {
        long reported = 0, sweeps = 0;
        for (int style = 0; style < 2; ++style) {
            const auto& c = total.counts[l][style];
            const long n = total.sweeps(l, style);
            reported += c[kReported];
            sweeps += n;
            std::printf("%3.0f dB %-7s %7.2f %%  |         %-9ld %-9ld %-12ld\n", kLevelsDb[l],
                        kStyleNames[style], n ? 100.0 * c[kReported] / n : 0.0, c[kNotSeen],
                        c[kTooWeak], c[kTooNarrow]);
        }
        const double rate = sweeps ? static_cast<double>(reported) / sweeps : 0.0;
        std::printf("%3.0f dB both    %7.2f %%\n", kLevelsDb[l], 100 * rate);
        RecordProperty("reported_" + std::to_string(static_cast<int>(kLevelsDb[l])) + "db",
                       std::to_string(rate));
        if (kLevelsDb[l] >= kStrongDb) {
            strong = std::min(strong, rate);
        }
    }
    std::printf("stations reported on a channel with no station: %ld\n", total.wrongChannel);
    EXPECT_GE(strong, 0.99);
    EXPECT_EQ(total.wrongChannel, 0);
}

}  // namespace
