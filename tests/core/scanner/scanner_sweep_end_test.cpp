// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "core/scanner/scanner.h"
#include "scanner_fixtures.h"
#include "scanner_fixtures_scan.h"

namespace {

ActiveSignal tracked(double f, double bandwidth, const char* preset = "ham2m",
                     DemodMode mode = DemodMode::nfm) {
    ActiveSignal s;
    s.frequency = f;
    s.presetID = QString::fromLatin1(preset);
    s.mode = mode;
    s.bandwidth = bandwidth;
    s.snrDB = 20;
    return s;
}

// One scanner for the whole suite (its spectrum engine is costly to plan); each test starts
// from a cleared table and the same clock time.
class SweepEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shared = new Scanner(scannertest::defaultConfig(), sharedClock.clock());
    }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }
    SweepEnd() : clock(sharedClock), scan(*shared) {
        clock.set(scannertest::at("2026-03-02T10:00:00Z"));
        scan.clear();
        sweepsBefore = scan.sweeps();
    }

    // n sweeps; `on(k)` says whether the signal is detected in sweep k.
    SweepReport sweeps(int n, double f, const std::function<bool(int)>& on) {
        SweepReport last;
        for (int k = 0; k < n; ++k) {
            std::set<double> seen;
            if (on(k)) {
                seen.insert(f);
            }
            last = scan.finishSweep(seen, *clock.now, {QStringLiteral("ham2m")});
        }
        return last;
    }
    // n sweeps of `paceS` seconds each; `on(k)` says whether the signal is detected in sweep k.
    SweepReport paced(int n, double paceS, double f, const std::function<bool(int)>& on) {
        SweepReport last;
        for (int k = 0; k < n; ++k) {
            const Timestamp started = *clock.now;
            clock.advance(paceS);
            std::set<double> seen;
            if (on(k)) {
                seen.insert(f);
            }
            last = scan.finishSweep(seen, started, {QStringLiteral("ham2m")});
        }
        return last;
    }
    const ActiveSignal* find(double f) {
        snap = scan.snapshot();
        for (const auto& s : snap.activeSignals) {
            if (s.frequency == f) {
                return &s;
            }
        }
        return nullptr;
    }

    static inline scannertest::FakeClock sharedClock;
    static inline Scanner* shared = nullptr;
    scannertest::FakeClock clock;
    Scanner& scan;
    int sweepsBefore = 0;
    Scanner::Snapshot snap;
};

}  // namespace

TEST_F(SweepEnd, EmptySweepStillCounts) {
    ActiveSignal marked = tracked(145'500'000, 2000);
    marked.isInterference = true;
    marked.lastSeen = *clock.now;
    scan.seedSignal(marked);
    const SweepReport r = scan.finishSweep({}, *clock.now, {QStringLiteral("ham2m")});
    EXPECT_EQ(scan.sweeps(), sweepsBefore + 1);
    EXPECT_TRUE(r.heard.empty());
    EXPECT_TRUE(r.stations.empty());
    EXPECT_EQ(r.interference, std::vector<double>{145'500'000});
    EXPECT_EQ(find(145'500'000)->recent, std::vector<bool>{false});
}

TEST_F(SweepEnd, FirstSweepCountsTheNewSignal) {
    ActiveSignal s = tracked(145'512'500, 11000);
    s.lastSeen = *clock.now;
    scan.seedSignal(s);
    clock.advance(3);
    const SweepReport r = scan.finishSweep({145'512'500}, scannertest::at("2026-03-02T10:00:00Z"),
                                           {QStringLiteral("ham2m")});
    const ActiveSignal* after = find(145'512'500);
    EXPECT_EQ(after->hits, 1);
    EXPECT_EQ(after->sweepsSinceFirst, 1);
    EXPECT_EQ(after->recent, std::vector<bool>{true});
    EXPECT_DOUBLE_EQ(r.duration, 3);
    ASSERT_EQ(r.heard.size(), 1u);
    EXPECT_EQ(r.heard[0].presetID, QStringLiteral("ham2m"));
}

TEST_F(SweepEnd, AgeingKeepsSignalsHeardInTwoSweeps) {
    ActiveSignal once = tracked(145'512'500, 11000);
    once.lastSeen = *clock.now;
    ActiveSignal twice = tracked(145'525'000, 11000);
    twice.lastSeen = *clock.now;
    twice.hits = 1;
    scan.seedSignal(once);
    scan.seedSignal(twice);
    scan.finishSweep({145'525'000}, *clock.now, {});
    clock.advance(899);
    scan.finishSweep({}, *clock.now, {});
    EXPECT_NE(find(145'512'500), nullptr);
    clock.advance(2);
    scan.finishSweep({}, *clock.now, {});
    EXPECT_EQ(find(145'512'500), nullptr);
    clock.advance(100'000);
    scan.finishSweep({}, *clock.now, {});
    EXPECT_NE(find(145'525'000), nullptr);
}

TEST_F(SweepEnd, RecentHoldsTheLastSixty) {
    ActiveSignal s = tracked(145'512'500, 11000);
    s.lastSeen = *clock.now;
    s.hits = 5;
    scan.seedSignal(s);
    sweeps(61, 145'512'500, [](int k) { return k == 60; });
    const ActiveSignal* after = find(145'512'500);
    ASSERT_EQ(after->recent.size(), 60u);
    EXPECT_TRUE(after->recent.back());
    EXPECT_FALSE(after->recent.front());
}

// Steadiness is judged on the sweeps' times: a narrow carrier on the air, without going quiet,
// for a minute is marked, at any pace; a keyed channel whose transmissions fill many fast
// sweeps is not.
TEST_F(SweepEnd, NarrowCarriersSteadyForAMinuteBecomeInterference) {
    struct Row {
        const char* name;
        double paceS;  // seconds a sweep
        int sweeps;
        std::function<bool(int)> on;
        bool marked;
    };
    const auto always = [](int) { return true; };
    const Row rows[] = {
        {"fast_59_s",                 0.3, 197, always,                                    false},
        {"fast_61_s",                 0.3, 204, always,                                    true },
        {"fast_missing_one_in_three", 0.3, 204, [](int k) { return k % 3 != 0; },          true },
        {"slow_seven_of_ten",         10,  10,  [](int k) { return k % 3 != 2; },          true },
        {"slow_nine_sweeps",          10,  9,   always,                                    false},
 // Keyed 10 s on, 4 s off, for two minutes.
        {"keyed_ten_seconds",         0.3, 400, [](int k) { return (k * 3) % 140 < 100; }, false},
        {"keyed_three_seconds",       0.3, 400, [](int k) { return (k * 3) % 150 < 30; },  false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        scan.clear();
        ActiveSignal s = tracked(145'512'500 + 3000.0, 3000);  // off the round frequencies
        s.lastSeen = *clock.now;
        scan.seedSignal(s);
        paced(row.sweeps, row.paceS, s.frequency, row.on);
        EXPECT_EQ(find(s.frequency)->isInterference, row.marked);
    }
}

// A mark stands only while its evidence does.
TEST_F(SweepEnd, ASteadyCarrierThatGoesQuietIsUnmarked) {
    ActiveSignal s = tracked(145'515'500, 3000);
    s.lastSeen = *clock.now;
    scan.seedSignal(s);
    paced(250, 0.3, s.frequency, [](int) { return true; });  // 75 s on the air
    ASSERT_TRUE(find(s.frequency)->isInterference);
    // A second missed is not going quiet; three seconds are.
    paced(3, 0.3, s.frequency, [](int) { return false; });
    EXPECT_TRUE(find(s.frequency)->isInterference);
    const SweepReport quiet = paced(8, 0.3, s.frequency, [](int) { return false; });
    EXPECT_FALSE(find(s.frequency)->isInterference);
    EXPECT_TRUE(quiet.interference.empty());
    // Keyed again, it has to be on the air a minute anew before it is taken for a carrier.
    paced(150, 0.3, s.frequency, [](int) { return true; });
    EXPECT_FALSE(find(s.frequency)->isInterference);
    paced(60, 0.3, s.frequency, [](int) { return true; });
    EXPECT_TRUE(find(s.frequency)->isInterference);
}

// A signal that carries modulation (voice-wide) is no narrow carrier, whichever rule marked it
// while it looked like one.
TEST_F(SweepEnd, AMarkedSignalThatIsVoiceWideIsUnmarked) {
    struct Row {
        const char* name;
        double f;
        double bandwidth;
        bool markedAfter;
    };
    const Row rows[] = {
        {"reference_harmonic_voice",  120'025'000, 6000, false},
        {"reference_harmonic_narrow", 120'025'000, 2000, true },
        {"round_frequency_voice",     145'500'000, 6000, false},
        {"round_frequency_narrow",    145'500'000, 2000, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        scan.clear();
        // Marked while it looked narrow: by the rule of its creation, or three hits on a round
        // frequency.
        ActiveSignal s = tracked(row.f, 2000, "air", DemodMode::am);
        s.lastSeen = *clock.now;
        s.isInterference = true;
        scan.seedSignal(s);
        paced(3, 0.3, row.f, [](int) { return true; });
        ASSERT_TRUE(find(row.f)->isInterference);
        ActiveSignal now = *find(row.f);
        now.bandwidth = row.bandwidth;
        scan.seedSignal(now);
        const SweepReport r = paced(1, 0.3, row.f, [](int) { return true; });
        EXPECT_EQ(find(row.f)->isInterference, row.markedAfter);
        EXPECT_EQ(r.heard.size(), row.markedAfter ? 0u : 1u);
    }
}

TEST_F(SweepEnd, RoundFrequencyCarriersBecomeInterference) {
    struct Row {
        const char* name;
        double f;
        double bandwidth;
        bool marked;
    };
    const Row rows[] = {
        {"on_the_half_megahertz", 145'500'000, 2000, true },
        {"2999_hz_above",         145'502'999, 2000, true },
        {"exactly_3000_hz_above", 145'503'000, 2000, false},
        {"2999_hz_below",         145'497'001, 2000, true },
        {"voice_width_never",     145'500'000, 4000, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        scan.clear();
        ActiveSignal s = tracked(row.f, row.bandwidth);
        s.lastSeen = *clock.now;
        scan.seedSignal(s);
        sweeps(2, row.f, [](int) { return true; });
        EXPECT_FALSE(find(row.f)->isInterference);  // two hits are not enough
        sweeps(1, row.f, [](int) { return true; });
        EXPECT_EQ(find(row.f)->isInterference, row.marked);
    }
}

TEST_F(SweepEnd, WhatTheReportHoldsForEachSignal) {
    ActiveSignal digital = tracked(145'600'000, 25000);
    digital.recent = std::vector<bool>(6, true);
    ActiveSignal hidden = tracked(145'650'000, 11000);  // not detected this sweep
    ActiveSignal narrow = tracked(156'800'000, 3999, "marine");
    ActiveSignal voice = tracked(156'825'000, 4000, "marine");
    ActiveSignal wide = tracked(118'100'000, 11000, "air", DemodMode::wfm);
    ActiveSignal station = tracked(98'200'000, 60'001, "fm", DemodMode::wfm);
    ActiveSignal notStation = tracked(98'400'000, 60'000, "fm", DemodMode::wfm);
    ActiveSignal markedStation = tracked(98'600'000, 200'000, "fm", DemodMode::wfm);
    markedStation.isInterference = true;
    // Stations are listed from their second sweep in a row.
    for (ActiveSignal* s : {&station, &notStation, &markedStation}) {
        s->recent = {true};
        s->hits = 1;
    }
    for (ActiveSignal* s :
         {&digital, &hidden, &narrow, &voice, &wide, &station, &notStation, &markedStation}) {
        s->lastSeen = *clock.now;
        scan.seedSignal(*s);
    }
    const SweepReport r = scan.finishSweep(
        {145'600'000, 156'800'000, 156'825'000, 118'100'000, 98'200'000, 98'400'000, 98'600'000},
        *clock.now, {});
    std::vector<double> heard;
    for (const auto& h : r.heard) {
        heard.push_back(h.frequency);
    }
    EXPECT_EQ(heard, std::vector<double>{156'825'000});
    EXPECT_EQ(r.interference, (std::vector<double>{98'600'000, 145'600'000}));
    std::vector<double> stations;
    for (const auto& s : r.stations) {
        stations.push_back(s.frequency);
    }
    EXPECT_EQ(stations, (std::vector<double>{98'200'000, 98'600'000}));
}

// A sweep that holds a hop's samples of the tuning before shows the stations there at the hop's
// own frequencies, strongly, in that one sweep. The log keeps every station it is handed, so a
// broadcast is handed over only in the second of two sweeps in a row that heard it.
TEST_F(SweepEnd, ABroadcastIsListedWhenHeardInTwoSweepsInARow) {
    const double f = 90'800'000;
    ActiveSignal copy = tracked(f, 180'000, "fm", DemodMode::wfm);
    copy.snrDB = 50;
    copy.lastSeen = *clock.now;
    scan.seedSignal(copy);
    const auto listed = [](const SweepReport& r) { return !r.stations.empty(); };
    // Heard in every other sweep, as a copy in the disturbed sweeps of one scan after another.
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const SweepReport r =
            scan.finishSweep(k % 2 == 0 ? std::set<double>{f} : std::set<double>{}, *clock.now,
                             {QStringLiteral("fm")});
        EXPECT_FALSE(listed(r));
        EXPECT_FALSE(find(f)->counts());
    }
    EXPECT_EQ(find(f)->hits, 3);
    EXPECT_FALSE(listed(scan.finishSweep({f}, *clock.now, {QStringLiteral("fm")})));
    const SweepReport second = scan.finishSweep({f}, *clock.now, {QStringLiteral("fm")});
    ASSERT_EQ(second.stations.size(), 1u);
    EXPECT_EQ(second.stations[0].frequency, f);
    EXPECT_TRUE(find(f)->counts());
}

// A hop whose samples could not be trusted observed nothing: a signal within its band is neither
// missed nor confirmed by that sweep, even where the sweep's other hops list it; a signal outside
// it is judged as usual.
TEST_F(SweepEnd, AHopThatObservedNothingNeitherConfirmsNorMisses) {
    const double inside = 90'800'000;    // 0.2 MHz from the unobserved hop's centre
    const double outside = 100'000'000;  // 9 MHz away, beyond its band
    for (double f : {inside, outside}) {
        ActiveSignal s = tracked(f, 180'000, "fm", DemodMode::wfm);
        s.snrDB = 50;
        s.lastSeen = *clock.now;
        scan.seedSignal(s);
    }
    const std::set<QString> fm{QStringLiteral("fm")};
    const auto stations = [](const SweepReport& r) {
        std::set<double> out;
        for (const SweepReport::Station& st : r.stations) {
            out.insert(st.frequency);
        }
        return out;
    };

    // Heard, then a sweep whose hop at 91 MHz observed nothing, then heard again: two observed
    // sweeps in a row.
    EXPECT_TRUE(stations(scan.finishSweep({inside, outside}, *clock.now, fm)).empty());
    scan.noteUnobservedHop(91'000'000);
    const SweepReport disturbed = scan.finishSweep({}, *clock.now, fm);
    EXPECT_TRUE(stations(disturbed).empty());
    EXPECT_EQ(find(inside)->recent, (std::vector<bool>{true}));
    EXPECT_EQ(find(outside)->recent, (std::vector<bool>{true, false}));
    EXPECT_EQ(stations(scan.finishSweep({inside, outside}, *clock.now, fm)),
              (std::set<double>{inside}));
    EXPECT_EQ(find(inside)->hits, 2);

    // Listed by the sweep's other hops, yet inside a hop that observed nothing: not reported and
    // not counted. The note lasts one sweep.
    scan.noteUnobservedHop(91'000'000);
    EXPECT_EQ(stations(scan.finishSweep({inside, outside}, *clock.now, fm)),
              (std::set<double>{outside}));
    EXPECT_EQ(find(inside)->hits, 2);
    EXPECT_EQ(stations(scan.finishSweep({inside, outside}, *clock.now, fm)),
              (std::set<double>{inside, outside}));
    EXPECT_EQ(find(inside)->hits, 3);
}

TEST_F(SweepEnd, ClearKeepsPlanAndCounters) {
    scan.plan(scannertest::presets({QStringLiteral("air")}));
    ActiveSignal s = tracked(118'100'000, 8000, "air", DemodMode::am);
    s.lastSeen = *clock.now;
    scan.seedSignal(s);
    scan.finishSweep({}, *clock.now, {});
    scan.clear();
    const auto snap2 = scan.snapshot();
    EXPECT_TRUE(snap2.activeSignals.empty());
    EXPECT_EQ(snap2.sweeps, sweepsBefore + 1);
    EXPECT_EQ(scan.hopsPerSweep(), 4);
    ASSERT_EQ(snap2.panoramas.size(), 1u);
    EXPECT_EQ(snap2.panoramas[0].levels.size(), 3801u);
}

// A sweep whose hops could not see a channel whole (it lay in the blanked middle of a hop, or
// its hop was never analysed) tells nothing about it: it is no miss for the signal's history, for
// two sweeps in a row or for the time a carrier has been quiet, and the next sighting stands for
// that sweep's time too.
TEST_F(SweepEnd, ASweepThatCouldNotObserveAChannelIsNoMissThere) {
    const double voiceF = 145'612'500;
    const double stationF = 90'800'000;
    const double carrierF = 145'515'500;  // narrow, off the round frequencies
    // Every channel but these three (each well clear of them) was seen whole.
    ObservedSpans blind;
    blind.add(80e6, 90.6e6);
    blind.add(91e6, 145.4e6);
    blind.add(145.7e6, 180e6);
    const ObservedSpans all = ObservedSpans::everything();

    ActiveSignal voice = tracked(voiceF, 11'000);
    ActiveSignal station = tracked(stationF, 180'000, "fm", DemodMode::wfm);
    station.snrDB = 50;
    ActiveSignal carrier = tracked(carrierF, 3000);
    for (ActiveSignal* s : {&voice, &station, &carrier}) {
        s->lastSeen = *clock.now;
        scan.seedSignal(*s);
    }
    // One sweep of 1 s each; the three are heard in every sweep that can see them.
    const auto sweep = [&](const ObservedSpans& observed) {
        const Timestamp started = *clock.now;
        clock.advance(1);
        std::set<double> seen;
        if (observed.covers(voiceF, voiceF)) {
            seen = {voiceF, stationF, carrierF};
        }
        return scan.finishSweep(seen, observed, started, {QStringLiteral("ham2m")});
    };
    const SweepReport first = sweep(all);
    EXPECT_TRUE(first.stations.empty());
    const SweepReport unseen = sweep(blind);
    EXPECT_TRUE(unseen.heard.empty());
    EXPECT_TRUE(unseen.silent.empty()) << "not seen is not off the air";
    // What a hop caught of the voice at the edge of its blanked bins is no sighting either.
    const Timestamp edgeStarted = *clock.now;
    const SweepReport edge =
        scan.finishSweep({voiceF}, blind, edgeStarted, {QStringLiteral("ham2m")});
    EXPECT_TRUE(edge.heard.empty());
    const SweepReport again = sweep(all);
    ASSERT_EQ(again.stations.size(), 1u) << "two sweeps in a row that could see it";
    EXPECT_TRUE(find(stationF)->counts());
    const ActiveSignal* v = find(voiceF);
    EXPECT_EQ(v->recent, (std::vector<bool>{true, true}));
    EXPECT_EQ(v->hits, 2);
    EXPECT_EQ(v->sweepsSinceFirst, 4);
    ASSERT_EQ(again.heard.size(), 1u);
    EXPECT_DOUBLE_EQ(again.heard[0].seconds, 2) << "the sweeps before could not see it";
    EXPECT_DOUBLE_EQ(sweep(all).heard.at(0).seconds, 1);

    // Seen in one sweep of four for 70 s: the narrow carrier never went quiet in between.
    for (int k = 0; k < 70; ++k) {
        sweep(k % 4 == 0 ? all : blind);
    }
    EXPECT_TRUE(find(carrierF)->isInterference);

    // Seen, and not heard: a miss, and the voice channel is off the air.
    const Timestamp started = *clock.now;
    clock.advance(1);
    const SweepReport off = scan.finishSweep({}, all, started, {QStringLiteral("ham2m")});
    EXPECT_EQ(off.silent, std::vector<double>{voiceF});
    EXPECT_FALSE(find(voiceF)->recent.back());
}

// A hop whose samples could not be trusted takes its whole usable band out of the sweep, what
// an overlapping clean hop saw of it included, whichever of the two came first: a signal whose
// channel reaches into that band is neither missed nor heard there, one the clean hop alone saw
// is missed as usual.
TEST(SweepEndDisturbedHop, ItsBandIsUnobservedEvenWhereAnOverlappingHopSawIt) {
    const double clean = 150'000'000;
    const double disturbed = 152'000'000;  // its usable band: 149.192 to 154.808 MHz
    struct Signal {
        const char* name;
        double frequency;
        bool observed;
    };
    const std::vector<Signal> signals = {
        {"clean_hop_only",              148'000'000, true },
        {"in_the_overlap",              151'000'000, false},
        {"straddling_the_band_edge",    149'189'000, false}, // 3 kHz below it, 12.5 kHz wide
        {"just_clear_of_the_band_edge", 149'180'000, true },
    };
    for (const bool disturbedFirst : {false, true}) {
        SCOPED_TRACE(disturbedFirst ? "disturbed_hop_first" : "clean_hop_first");
        scannertest::FakeClock clock;
        Scanner scan(scannertest::defaultConfig(), clock.clock());
        for (const Signal& s : signals) {
            ActiveSignal a = tracked(s.frequency, 8000);
            a.lastSeen = *clock.now;
            scan.seedSignal(a);
        }
        ScanWorker::Client& driver = scan.sweepDriver();
        ASSERT_TRUE(driver.beginSweep().empty());
        std::vector<float> silence(2 * static_cast<size_t>(scan.fftSize()) * Scanner::kAverages);
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == disturbedFirst) {
                driver.hopUnobserved(disturbed);
            } else {
                driver.analyseHop(silence.data(), Scanner::kAverages, clean);
            }
        }
        clock.advance(1);
        driver.finishSweep();
        const Scanner::Snapshot snap = scan.snapshot();
        for (const Signal& s : signals) {
            SCOPED_TRACE(s.name);
            const auto it =
                std::find_if(snap.activeSignals.begin(), snap.activeSignals.end(),
                             [&](const ActiveSignal& a) { return a.frequency == s.frequency; });
            ASSERT_NE(it, snap.activeSignals.end());
            EXPECT_EQ(it->recent, s.observed ? std::vector<bool>{false} : std::vector<bool>{});
        }
    }
}

// Stopped and started again: the sweeps before the stop that could not see a voice are no time
// of its first sighting after the start (the scan did not run in between), while a run's own
// such sweeps still are.
TEST_F(SweepEnd, ASightingAfterAStopStandsForNoSweepBeforeIt) {
    const double voiceF = 145'500'000;
    ObservedSpans blind;
    blind.add(145.7e6, 180e6);
    const ObservedSpans all = ObservedSpans::everything();
    ActiveSignal voice = tracked(voiceF, 11'000);
    voice.lastSeen = *clock.now;
    scan.seedSignal(voice);
    // Sweeps of 1 s each; the voice is heard in every sweep that can see it.
    const auto sweep = [&](const ObservedSpans& observed) {
        const Timestamp started = *clock.now;
        clock.advance(1);
        std::set<double> seen;
        if (observed.covers(voiceF, voiceF)) {
            seen.insert(voiceF);
        }
        return scan.finishSweep(seen, observed, started, {QStringLiteral("ham2m")});
    };
    sweep(all);
    sweep(all);
    sweep(blind);
    sweep(blind);
    scan.stop();
    clock.advance(5);
    const SweepReport after = sweep(all);
    ASSERT_EQ(after.heard.size(), 1u);
    EXPECT_DOUBLE_EQ(after.heard[0].seconds, 1) << "the sweeps before the stop";
    sweep(blind);
    EXPECT_DOUBLE_EQ(sweep(all).heard.at(0).seconds, 2);
}

// Sweeps that could not observe a channel stand for time on the air whole only when the sweeps on
// both sides of them heard it: heard only after them, it may have keyed up at their very end, and
// they count for no more than a sweep.
TEST_F(SweepEnd, BlindSweepsCountAsOnAirOnlyBetweenTwoSightings) {
    const double voiceF = 145'500'000;
    ObservedSpans blind;
    blind.add(145.7e6, 180e6);
    const ObservedSpans all = ObservedSpans::everything();
    ActiveSignal voice = tracked(voiceF, 11'000);
    voice.lastSeen = *clock.now;
    scan.seedSignal(voice);
    // Sweeps of 1 s each.
    const auto sweep = [&](const ObservedSpans& observed, bool keyed) {
        const Timestamp started = *clock.now;
        clock.advance(1);
        std::set<double> seen;
        if (keyed && observed.covers(voiceF, voiceF)) {
            seen.insert(voiceF);
        }
        return scan.finishSweep(seen, observed, started, {QStringLiteral("ham2m")});
    };
    sweep(all, true);
    EXPECT_EQ(sweep(all, false).silent, std::vector<double>{voiceF});
    for (int k = 0; k < 12; ++k) {
        sweep(blind, true);
    }
    const SweepReport keyedUp = sweep(all, true);
    ASSERT_EQ(keyedUp.heard.size(), 1u);
    EXPECT_DOUBLE_EQ(keyedUp.heard[0].seconds, 2) << "silent before the blind sweeps";
    sweep(blind, true);
    sweep(blind, true);
    const SweepReport onAir = sweep(all, true);
    ASSERT_EQ(onAir.heard.size(), 1u);
    EXPECT_DOUBLE_EQ(onAir.heard[0].seconds, 3) << "heard on both sides of the blind sweeps";
}
