// SPDX-License-Identifier: MIT
// Every kernel on buffers of exactly the length it is given: 0, 1, odd, powers of two and their
// neighbours, and large blocks. The heap buffers are sized exactly, so any read or write past
// them is caught by the address sanitizer that CI runs these tests under.
#include <cmath>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "msid.h"
#include "signals.h"

namespace sig = sondrelix::signals;

namespace {

const size_t kLengths[] = {0,  1,  2,  3,    4,    5,    7,    9,    10,    11,
                           24, 25, 26, 1023, 1024, 1025, 4095, 4097, 65537, (1u << 20) + 3};

// Exactly `floats` values of noise, copied out of one shared pool (generating Gaussian noise
// for every call would dominate the run time).
std::vector<float> noise(size_t floats, uint64_t seed) {
    static const std::vector<float> pool = [] {
        std::vector<float> v(((1u << 20) + 4099) * 2, 0.0f);
        sig::addNoise(v, 0.5, 99);
        return v;
    }();
    const size_t start = (seed * 7919) % 4096;
    return std::vector<float>(pool.begin() + static_cast<long>(start),
                              pool.begin() + static_cast<long>(start + floats));
}

TEST(Edges, DemodulatorInEveryModeAndRate) {
    std::vector<std::vector<float>> inputs;
    for (size_t pairs : kLengths) {
        inputs.push_back(noise(2 * pairs, pairs + 1));
    }
    for (double rate : {480000.0, 2'400'000.0, 12'000'000.0}) {
        for (msid_mode_t mode = 0; mode < MSID_MODE_COUNT; ++mode) {
            SCOPED_TRACE(testing::Message() << rate << " mode " << mode);
            msid_demod_t* d = msid_demod_new(rate);
            ASSERT_NE(d, nullptr);
            msid_demod_set_mode(d, mode, 0.0);
            msid_demod_set_offset(d, 12345.0);
            for (size_t i = 0; i < std::size(kLengths); ++i) {
                const size_t pairs = kLengths[i];
                if (pairs > 65537 && (rate != 2'400'000.0 || mode > MSID_MODE_NFM)) {
                    continue;  // the large blocks once per chain shape
                }
                // Room for exactly a third of the audio this block can give.
                const size_t cap = pairs / 30 / 3;
                std::vector<float> out(cap);
                const size_t got = msid_demod_process(d, inputs[i].data(), pairs, out.data(), cap);
                ASSERT_LE(got, cap);
                size_t count = 0;
                const float* mpx = msid_demod_mpx(d, &count);
                if (count > 0) {
                    ASSERT_TRUE(std::isfinite(mpx[count - 1]));
                }
            }
            msid_demod_free(d);
        }
    }
}

TEST(Edges, ModeSDetectorOnMagnitudesAndIq) {
    uint64_t calls = 0;
    auto cb = [](const uint8_t*, void* user, float) { ++*static_cast<uint64_t*>(user); };
    msid_modes_t* m = msid_modes_new(cb, &calls);
    for (size_t n : kLengths) {
        SCOPED_TRACE(n);
        const std::vector<float> mag = noise(n, n);
        msid_modes_process_mag(m, mag.data(), n);
        const std::vector<float> iq = noise(2 * n, n + 7);
        msid_modes_process_iq(m, iq.data(), n);
    }
    // Noise passes the preamble tests now and then, but a message is delivered only when its
    // parity checks (after at most one repaired bit), which noise does not make.
    uint64_t preambles = 0, good = 0;
    msid_modes_stats(m, &preambles, &good);
    EXPECT_GT(preambles, 0u);
    EXPECT_EQ(good, 0u);
    EXPECT_EQ(calls, good);
    msid_modes_free(m);
}

TEST(Edges, RdsDecoder) {
    msid_rds_t* r = msid_rds_new();
    for (size_t n : kLengths) {
        SCOPED_TRACE(n);
        const std::vector<float> mpx = noise(n, n + 3);
        msid_rds_process(r, mpx.data(), n);
    }
    msid_rds_info_t info;
    msid_rds_info(r, &info);
    EXPECT_LT(std::char_traits<char>::length(info.ps), sizeof info.ps);
    msid_rds_free(r);
}

TEST(Edges, SpectrumAtTheSmallestAndLargestSizes) {
    for (unsigned n : {64u, 65536u}) {
        SCOPED_TRACE(n);
        msid_spectrum_t* s = msid_spectrum_new(n);
        ASSERT_NE(s, nullptr);
        const std::vector<float> one = noise(2 * n, 1);
        std::vector<float> out(n);
        msid_spectrum_process(s, one.data(), out.data());
        const std::vector<float> three = noise(6 * n, 2);
        EXPECT_EQ(msid_spectrum_average(s, three.data(), 3, out.data()), 1);
        // Bins at and past both ends.
        EXPECT_GE(msid_spectrum_envelope_cv(s, -100, 5), 0.0f);
        EXPECT_GE(msid_spectrum_envelope_cv(s, static_cast<int>(n) - 3, static_cast<int>(n) + 50),
                  0.0f);
        EXPECT_GE(msid_spectrum_envelope_cv(s, 0, static_cast<int>(n) - 1), 0.0f);
        msid_spectrum_free(s);
    }
}

TEST(Edges, DetectorWithRunsTouchingBothEnds) {
    std::mt19937 rng(3);
    for (int n : {64, 65, 127, 1000, 4096}) {
        SCOPED_TRACE(n);
        std::vector<float> spec(static_cast<size_t>(n));
        std::uniform_real_distribution<float> u(-100.0f, -40.0f);
        for (float& v : spec) {
            v = u(rng);
        }
        spec.front() = spec.back() = 0.0f;  // strong signals in the first and last bins
        std::vector<float> floor(static_cast<size_t>(n));
        for (int max : {1, 3, 64}) {
            std::vector<msid_signal_t> out(static_cast<size_t>(max));
            msid_detect_config_t c{};
            c.threshold_db = 6.0f;
            c.dc_guard_bins = 2;
            c.floor_segments = 1000;  // more than n / 8: limited
            const int got = msid_detect(spec.data(), n, &c, floor.data(), out.data(), max);
            ASSERT_LE(got, max);
            for (int k = 0; k < got; ++k) {
                EXPECT_LE(0, out[static_cast<size_t>(k)].lo_bin);
                EXPECT_LT(out[static_cast<size_t>(k)].hi_bin, n);
            }
        }
    }
}

}  // namespace
