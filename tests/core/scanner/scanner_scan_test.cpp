// SPDX-License-Identifier: MIT
// A whole scan over a generated band: the scan thread tunes a synthetic receiver hop by hop,
// and the finished sweeps go into an activity log.
// clang-format off
#include "synthetic_radio.h"
// clang-format on

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "core/platform/notifier.h"
#include "core/scanner/activity_log.h"
#include "core/scanner/scanner.h"
#include "core/scanner/week_hour.h"
#include "scanner_fixtures.h"
#include "scanner_fixtures_scan.h"
#include "scoped_env.h"

using scannertest::sig::Audio;
namespace sig = scannertest::sig;

namespace {

constexpr double kRate = 7'200'000;

scannertest::Emitter nfm(double f) {
    return {f, [](double offset, double rate) {
                return std::make_unique<sig::FmSource>(
                    sig::Clock{
                        rate
                },
                    offset, 0.02, sig::Audio{{700, 0.5}, {1300, 0.5}}, 2500.0);
            }};
}

// A station whose programme sweeps the carrier evenly (a 400 Hz triangle wave): within one hop's
// 18 ms it covers most of its +-65 kHz deviation, so the averaged spectrum is a wide plateau, as
// a loud broadcast looks over such a short look.
scannertest::Emitter broadcast(double f) {
    return {f, [](double offset, double rate) {
                sig::WfmProgram program;
                for (int k = 0; k < 5; ++k) {
                    const double n = 2 * k + 1;
                    program.left.push_back({400 * n, 8 / (M_PI * M_PI) / (n * n), M_PI / 2});
                }
                program.right = program.left;
                program.stereo = false;
                return std::make_unique<sig::WfmSource>(sig::Clock{rate}, offset, 0.3, program);
            }};
}

scannertest::Emitter am(double f) {
    return {f, [](double offset, double rate) {
                return std::make_unique<sig::AmSource>(
                    sig::Clock{
                        rate
                },
                    offset, 0.05, sig::Audio{{1800, 1.0}}, 0.9);
            }};
}

class SilentNotifier : public Notifier {
public:
    void post(const QString&, const QString&, double) override {}
};

const ActiveSignal* find(const std::vector<ActiveSignal>& list, double f) {
    for (const auto& s : list) {
        if (s.frequency == f) {
            return &s;
        }
    }
    return nullptr;
}

}  // namespace

TEST(Scan, FindsAndConfirmsTheSignalsOfAGeneratedBand) {
    scannertest::app();
    auto radio = std::make_shared<scannertest::SyntheticRadio>(
        std::vector<scannertest::Emitter>{nfm(145'500'000), broadcast(95'484'000),
                                          broadcast(101'100'000), am(124'500'000)},
        kRate, 1e-7);

    scannertest::FakeClock clock;
    Scanner scan(scannertest::defaultConfig(), [&clock] { return *clock.now; });
    scan.plan(scannertest::presets(
        {QStringLiteral("fm"), QStringLiteral("air"), QStringLiteral("ham2m")}));
    ASSERT_EQ(scan.hopsPerSweep(), 9);
    scan.attach(radio);

    std::mutex mutex;
    std::condition_variable done;
    std::vector<SweepReport> reports;
    scan.onSweep = [&](const SweepReport& r) {
        // Every sweep takes twelve seconds on the test's clock.
        clock.advance(12);
        std::lock_guard<std::mutex> g(mutex);
        reports.push_back(r);
        done.notify_all();
    };
    ASSERT_TRUE(scan.start());
    {
        std::unique_lock<std::mutex> g(mutex);
        ASSERT_TRUE(
            done.wait_for(g, std::chrono::seconds(60), [&] { return reports.size() >= 4; }));
    }
    scan.stop();
    EXPECT_FALSE(scan.isRunning());
    EXPECT_GE(radio->tunes(), 36);

    const auto snap = scan.snapshot();
    EXPECT_GE(snap.sweeps, 4);

    const ActiveSignal* ham = find(snap.activeSignals, 145'500'000);
    ASSERT_NE(ham, nullptr);
    EXPECT_EQ(ham->presetID, QStringLiteral("ham2m"));
    EXPECT_EQ(ham->mode, DemodMode::nfm);
    EXPECT_TRUE(ham->confirmed());
    EXPECT_EQ(ham->modeReason, QStringLiteral("Steady amplitude: frequency modulated voice"));

    const ActiveSignal* air = find(snap.activeSignals, 124'500'000);
    ASSERT_NE(air, nullptr);
    EXPECT_EQ(air->mode, DemodMode::am);
    EXPECT_TRUE(air->confirmed());

    // Each broadcast is tracked once, as wide FM on its own channel (its flanks are a part of it,
    // not signals next to it), and nothing else is confirmed.
    std::set<double> fmBand;
    for (const auto& s : snap.activeSignals) {
        if (s.presetID == QStringLiteral("fm")) {
            fmBand.insert(s.frequency);
            EXPECT_EQ(s.mode, DemodMode::wfm) << s.frequency;
            EXPECT_EQ(s.modeReason, QStringLiteral("FM broadcast band"));
            EXPECT_TRUE(s.confirmed()) << s.frequency;
            EXPECT_GT(s.bandwidth, 100'000) << s.frequency;  // the plateau spans +-64.5 kHz
        } else if (s.confirmed()) {
            EXPECT_TRUE(s.frequency == 145'500'000 || s.frequency == 124'500'000)
                << "unexpected confirmed signal at " << s.frequency;
        }
    }
    EXPECT_EQ(fmBand, (std::set<double>{95'500'000, 101'100'000}));

    // Voice signals are heard in every sweep and both broadcasts reported as stations in every
    // sweep from the second (a broadcast needs two in a row), wherever a station's plateau falls
    // among the detector's floor segments.
    for (size_t k = 0; k < reports.size(); ++k) {
        SCOPED_TRACE(k);
        const SweepReport& r = reports[k];
        std::set<double> heard;
        for (const auto& h : r.heard) {
            heard.insert(h.frequency);
        }
        EXPECT_TRUE(heard.count(145'500'000));
        EXPECT_TRUE(heard.count(124'500'000));
        std::set<double> stations;
        for (const auto& st : r.stations) {
            stations.insert(st.frequency);
        }
        const std::set<double> expected =
            k == 0 ? std::set<double>{} : std::set<double>{95'500'000, 101'100'000};
        EXPECT_EQ(stations, expected);
    }

    testsupport::TempDir dir;
    ActivityEnvironment env;
    env.clock = clock.clock();
    env.zone = QTimeZone(3600);
    ActivityLog log(QString::fromStdString(dir.file("activity.json")), env,
                    std::make_unique<SilentNotifier>());
    // Three twelve-second sweeps from Tuesday 13:30 local time (slot 37) on.
    for (size_t k = 0; k < 3; ++k) {
        SweepReport r = reports.at(k);
        r.date = addSeconds(scannertest::at("2026-03-03T12:30:00Z"), 12.0 * k);
        r.duration = 12;
        log.record(r);
    }
    const auto& channel = log.channels().at(145'500'000);
    EXPECT_DOUBLE_EQ(channel.onAir[37], 36);
    EXPECT_DOUBLE_EQ(channel.totalOnAir(), 36);
    EXPECT_EQ(channel.count, 1);  // one transmission: each sweep joins the last
    EXPECT_EQ(channel.mode, DemodMode::nfm);
    EXPECT_EQ(log.channels().at(124'500'000).mode, DemodMode::am);
    EXPECT_DOUBLE_EQ(log.bands().at(QStringLiteral("ham2m")).observed[37], 36);
    EXPECT_DOUBLE_EQ(log.bands().at(QStringLiteral("ham2m")).busy[37], 36);
    EXPECT_DOUBLE_EQ(log.bands().at(QStringLiteral("fm")).observed[37], 36);
    // The FM band is busy in the sweeps that list stations (from the second on: two in a row).
    double withStations = 0;
    for (size_t k = 0; k < 3; ++k) {
        withStations += reports.at(k).stations.empty() ? 0 : 12;
    }
    EXPECT_GT(withStations, 0);
    EXPECT_DOUBLE_EQ(log.bands().at(QStringLiteral("fm")).busy[37], withStations);
    EXPECT_DOUBLE_EQ(log.bands().at(QStringLiteral("*")).busy[37], 36);
    std::set<double> threeSweepStations;
    for (size_t k = 0; k < 3; ++k) {
        for (const auto& st : reports.at(k).stations) {
            threeSweepStations.insert(st.frequency);
        }
    }
    EXPECT_EQ(log.stations().size(), threeSweepStations.size());
    EXPECT_EQ(log.transmitters().on(145'500'000).size(), 1u);
}

TEST(Scan, StopDuringAHopWaitAbandonsTheSweep) {
    // A receiver that never delivers: every hop waits its full 0.25 s.
    auto radio = std::make_shared<scannertest::SyntheticRadio>(std::vector<scannertest::Emitter>{},
                                                               kRate, 0.0, 16);
    Scanner scan(scannertest::defaultConfig());
    scan.plan(scannertest::presets(scannertest::defaultBands()));
    scan.attach(radio);
    int reports = 0;
    scan.onSweep = [&](const SweepReport&) { ++reports; };
    ASSERT_TRUE(scan.start());
    EXPECT_TRUE(scan.start());  // a second start does nothing
    while (radio->tunes() < 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    scan.stop();
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(scan.sweeps(), 0);
    EXPECT_TRUE(scan.snapshot().activeSignals.empty());
}

TEST(Scan, EmptyPlanIdlesWithoutReports) {
    auto radio = std::make_shared<scannertest::SyntheticRadio>(std::vector<scannertest::Emitter>{},
                                                               kRate, 1e-5);
    Scanner scan(scannertest::defaultConfig());
    scan.attach(radio);
    int reports = 0;
    scan.onSweep = [&](const SweepReport&) { ++reports; };
    ASSERT_TRUE(scan.start());
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    scan.stop();
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(radio->tunes(), 0);
    EXPECT_EQ(scan.sweeps(), 0);
}
