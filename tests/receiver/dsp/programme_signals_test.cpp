// SPDX-License-Identifier: MIT
// Programme signals of the test generators: the broadcast multiplex carries RDS the receiver
// library decodes, programme audio is the same however it is cut or entered, voice stays in its
// band, and keyed channels keep to their on and off times.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "broadcast_multiplex.h"
#include "digital_carrier.h"
#include "keying.h"
#include "msid.h"
#include "programme_audio.h"

namespace sig = sondrelix::signals;

namespace {

// The multiplex resampled to the RDS decoder's 240 kHz (linear interpolation; the RDS band is
// far below either rate's half) and scaled to its 120 kHz full scale.
std::vector<float> at240k(const std::vector<float>& hz) {
    const double step = sig::BroadcastMultiplex::kRateHz / 240'000.0;
    std::vector<float> out;
    for (double pos = 0.0; pos + 1.0 < static_cast<double>(hz.size()); pos += step) {
        const auto i = static_cast<size_t>(pos);
        const double f = pos - static_cast<double>(i);
        out.push_back(static_cast<float>((hz[i] + (hz[i + 1] - hz[i]) * f) / 120'000.0));
    }
    return out;
}

TEST(ProgrammeSignals, BroadcastRdsDecodes) {
    struct Row {
        const char* name;
        sig::ProgrammeStyle style;
        bool stereo;
        const char* ps;
        const char* rt;
    };
    const Row rows[] = {
        {"music_in_stereo", sig::ProgrammeStyle::music,  true,  "SKYLARK",
         "Skylark 104.9 - music all day on the demo band"                                },
        {"talk_in_mono",    sig::ProgrammeStyle::speech, false, "NEWS 99", "Rolling news"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sig::BroadcastProgramme p;
        p.style = row.style;
        p.stereo = row.stereo;
        p.station.ps = row.ps;
        p.station.rt = row.rt;
        p.seed = 3;
        sig::BroadcastMultiplex mpx(p);
        // Eight seconds, made in uneven pieces as a receiver asks for them, starting at 5 s.
        std::vector<float> hz(static_cast<size_t>(8.0 * sig::BroadcastMultiplex::kRateHz));
        const auto start = static_cast<uint64_t>(5.0 * sig::BroadcastMultiplex::kRateHz);
        for (size_t done = 0, piece = 977; done < hz.size(); done += piece) {
            mpx.render(start + done, hz.data() + done, std::min(piece, hz.size() - done));
        }
        const float peak = *std::max_element(
            hz.begin(), hz.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        EXPECT_LE(std::fabs(peak), 75'000.0f);
        std::unique_ptr<msid_rds_t, void (*)(msid_rds_t*)> rds(msid_rds_new(), msid_rds_free);
        const std::vector<float> in = at240k(hz);
        msid_rds_process(rds.get(), in.data(), in.size());
        msid_rds_info_t info{};
        msid_rds_info(rds.get(), &info);
        ASSERT_EQ(info.ps_valid, 1);
        EXPECT_STREQ(info.ps, row.ps);
        ASSERT_EQ(info.rt_valid, 1);
        EXPECT_STREQ(info.rt, row.rt);
    }
}

// Long pieces go through the interpolator several samples at a time, pieces of one or two
// samples one at a time: every cut must give the same samples to the last bit.
TEST(ProgrammeSignals, MultiplexIsTheSameHoweverItIsCut) {
    sig::BroadcastProgramme p;
    p.stereo = true;
    p.station.ps = "SKYLARK";
    p.seed = 15;
    const size_t total = 60'000;
    const uint64_t start = 1'234'567;
    auto make = [&](size_t piece) {
        sig::BroadcastMultiplex mpx(p);
        std::vector<float> hz(total);
        for (size_t done = 0; done < total; done += piece) {
            mpx.render(start + done, hz.data() + done, std::min(piece, total - done));
        }
        return hz;
    };
    const std::vector<float> single = make(1);
    ASSERT_GT(*std::max_element(single.begin(), single.end()), 1'000.0f);
    for (size_t piece : {2u, 7u, 21u, 977u, 60'000u}) {
        SCOPED_TRACE(piece);
        const std::vector<float> cut = make(piece);
        EXPECT_EQ(std::memcmp(cut.data(), single.data(), total * sizeof(float)), 0);
    }
}

TEST(ProgrammeSignals, AudioIsAFunctionOfTimeAndKeepsToItsBand) {
    struct Row {
        const char* name;
        sig::ProgrammeStyle style;
        double rate, band;
    };
    const Row rows[] = {
        {"voice_channel",   sig::ProgrammeStyle::speech, 24'000.0, 3'000.0 },
        {"broadcast_music", sig::ProgrammeStyle::music,  45'600.0, 15'000.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        constexpr size_t kN = 65536;
        sig::ProgrammeAudio whole(row.style, row.rate, row.band, 9);
        sig::ProgrammeAudio pieces(row.style, row.rate, row.band, 9);
        std::vector<float> l1(kN), r1(kN), l2(kN), r2(kN);
        const uint64_t at = 3 * whole.periodSamples() + 12345;  // well into a later repeat
        whole.render(at, l1.data(), r1.data(), kN);
        // Entered elsewhere first, then at `at` by a seek, then on in uneven pieces.
        pieces.render(777, l2.data(), r2.data(), 100);
        for (size_t done = 0, piece = 333; done < kN; done += piece) {
            const size_t n = std::min(piece, kN - done);
            pieces.render(at + done, l2.data() + done, r2.data() + done, n);
        }
        double power = 0.0, diff = 0.0;
        for (size_t k = 0; k < kN; ++k) {
            power += l1[k] * l1[k];
            diff = std::max(diff, static_cast<double>(std::fabs(l1[k] - l2[k])));
            ASSERT_LE(std::fabs(l1[k]), 1.0f);
        }
        EXPECT_GT(power / kN, 1e-4) << "audible";
        EXPECT_LT(diff, 1e-3);
        // Power above the band edge, from the spectrum of the whole window.
        std::vector<std::complex<double>> x(kN);
        for (size_t k = 0; k < kN; ++k) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(k) / kN);
            x[k] = l1[k] * w;
        }
        sig::fftInPlace(x, false);
        double in = 0.0, out = 0.0;
        for (size_t k = 1; k < kN / 2; ++k) {
            const double f = static_cast<double>(k) * row.rate / kN;
            (f <= row.band * 1.1 ? in : out) += std::norm(x[k]);
        }
        EXPECT_LT(10.0 * std::log10(out / in), -30.0);
    }
}

TEST(ProgrammeSignals, KeyedChannelsKeepToTheirTimes) {
    struct Row {
        double on, off;
        uint64_t seed;
    };
    const Row rows[] = {
        {4.0, 5.0,  41},
        {3.0, 15.0, 32},
        {0.5, 0.5,  1 }
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seed);
        const sig::KeyingSchedule k(row.on, row.off, row.seed);
        double onTime = 0.0, t = 0.0;
        int spans = 0;
        while (t < 3000.0) {
            const sig::KeyingSchedule::Span s = k.spanAround(t);
            ASSERT_GE(s.end, t);
            const double length = s.end - s.start;
            EXPECT_GE(length, 0.5 * row.on - 1e-9);
            EXPECT_LE(length, 1.5 * row.on + 1e-9);
            if (t > 0.0) {
                const double pause = s.start - (t - 1e-6);
                EXPECT_GE(pause, 0.5 * row.off - 1e-9);
                EXPECT_LE(pause, 1.5 * row.off + 1e-9);
            }
            EXPECT_EQ(k.level(0.5 * (s.start + s.end)), 1.0);
            EXPECT_EQ(k.level(s.start - 1e-6), 0.0);
            EXPECT_NEAR(k.level(s.start + 0.5 * sig::KeyingSchedule::kRampS), 0.5, 1e-6);
            onTime += std::min(s.end, 3000.0) - std::max(s.start, t);
            t = s.end + 1e-6;  // just past its end: the next transmission comes next
            ++spans;
        }
        EXPECT_NEAR(onTime / 3000.0, row.on / (row.on + row.off), 0.1);
        EXPECT_GT(spans, 3000.0 / (row.on + row.off) / 2);
    }
    EXPECT_TRUE(sig::KeyingSchedule(3.0, 0.0, 1).alwaysOn());
    EXPECT_EQ(sig::KeyingSchedule(3.0, 0.0, 1).level(1234.5), 1.0);
}

// Two radios taking turns on one channel: between them they key the whole pattern, one
// transmission each in turn, and never both at once.
TEST(ProgrammeSignals, RadiosTakingTurnsShareOnePattern) {
    const sig::KeyingSchedule both(5.0, 20.0, 81);
    const sig::KeyingSchedule first(5.0, 20.0, 81, 2, 0);
    const sig::KeyingSchedule second(5.0, 20.0, 81, 2, 1);
    double t = -500.0;  // before scene time 0 too
    int turns[2] = {0, 0};
    int previous = -1;
    while (t < 3000.0) {
        const sig::KeyingSchedule::Span s = both.spanAround(t);
        const sig::KeyingSchedule::Span a = first.spanAround(t);
        const sig::KeyingSchedule::Span b = second.spanAround(t);
        const bool isFirst = a.start == s.start && a.end == s.end;
        const bool isSecond = b.start == s.start && b.end == s.end;
        ASSERT_NE(isFirst, isSecond) << t;  // each transmission belongs to exactly one radio
        const int who = isFirst ? 0 : 1;
        EXPECT_NE(who, previous) << t;  // in turn
        previous = who;
        ++turns[who];
        // The other radio's next transmission starts after this one has ended.
        EXPECT_GE((isFirst ? b : a).start, s.end) << t;
        t = s.end + 1e-6;
    }
    EXPECT_GT(turns[0], 50);
    EXPECT_NEAR(turns[0], turns[1], 1);
}

// Callers walk a radio's transmissions by asking again at the end of the one they have: that
// gives the next, whatever the rounding of scene time against the pattern's period, and just
// before the end still gives the one going on.
TEST(ProgrammeSignals, AskingAtATransmissionsEndGivesTheNext) {
    struct Row {
        const char* name;
        double on, off;
        uint64_t seed;
        int turns, turn;
    };
    const Row rows[] = {
        {"walkie_talkie",        4.0, 6.0, 62,  1, 0},
        {"short_calls",          2.0, 5.0, 63,  1, 0},
        {"second_of_two_radios", 4.0, 3.0, 131, 2, 1},
        {"quick_keying",         0.5, 0.5, 1,   1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const sig::KeyingSchedule keying(row.on, row.off, row.seed, row.turns, row.turn);
        double t = -200.0;
        double previousEnd = -std::numeric_limits<double>::infinity();
        while (t < 20'000.0) {
            const sig::KeyingSchedule::Span s = keying.spanAround(t);
            ASSERT_GT(s.end, t) << "asked at " << t;
            ASSERT_GT(s.start, previousEnd) << "asked at " << t;
            const sig::KeyingSchedule::Span last = keying.spanAround(std::nextafter(s.end, t));
            ASSERT_EQ(last.start, s.start) << "just before the end of " << s.start;
            previousEnd = s.end;
            t = s.end;
        }
    }
}

TEST(ProgrammeSignals, DigitalCarrierIsFlatAndSharpEdged) {
    constexpr size_t kN = 65536;
    constexpr double kRate = 2'400'000.0;
    const std::vector<std::complex<float>> loop = sig::digitalCarrierLoop(kRate, 20'000.0, kN, 43);
    ASSERT_EQ(loop.size(), kN);
    std::vector<std::complex<double>> x(loop.begin(), loop.end());
    double power = 0.0;
    for (const auto& v : x) {
        power += std::norm(v);
    }
    EXPECT_NEAR(power / kN, 1.0, 1e-6);
    sig::fftInPlace(x, false);
    for (size_t k = 0; k < kN; ++k) {
        const double f = std::remainder(static_cast<double>(k) * kRate / kN, kRate);
        const double level = std::norm(x[k]) / kN / kN;
        if (std::fabs(f) < 9'900.0) {
            ASSERT_GT(level, 1e-6) << f;  // every line inside is there
        } else if (std::fabs(f) > 10'100.0) {
            ASSERT_LT(level, 1e-12) << f;  // nothing outside
        }
    }
}

}  // namespace
