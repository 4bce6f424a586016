// SPDX-License-Identifier: MIT
// The decimating filters against a plain double-precision convolution: both filter forms (the
// direct dot product for factors of 3 and more, the phase-split form with mirrored tap pairs for
// 1 and 2), odd and even tap counts, input cut into uneven pieces, on the baseline and the AVX2
// path. A wrong tap, a lost history sample or a misplaced mirror shows up at 1e-2 and more; the
// float rounding of a 401-tap sum stays below 2e-6.
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "dsp_internal.h"
#include "msi_simd.h"

namespace {

struct ForcedBaseline {
    explicit ForcedBaseline(bool force) { msi_core_force_baseline(force ? 1 : 0); }
    ~ForcedBaseline() { msi_core_force_baseline(0); }
    ForcedBaseline(const ForcedBaseline&) = delete;
    ForcedBaseline& operator=(const ForcedBaseline&) = delete;
};

// y[k] = sum_p taps[p] x'[k factor + p], x' being the input after tap_count - 1 zeros. An output
// is due once the `factor` windows it stands for are complete.
std::vector<double> reference(const std::vector<float>& x, const std::vector<float>& taps,
                              int factor) {
    std::vector<double> padded(taps.size() - 1, 0.0);
    padded.insert(padded.end(), x.begin(), x.end());
    std::vector<double> y;
    for (size_t start = 0; start + taps.size() + factor - 1 <= padded.size(); start += factor) {
        double acc = 0.0;
        for (size_t p = 0; p < taps.size(); ++p) {
            acc += static_cast<double>(taps[p]) * padded[start + p];
        }
        y.push_back(acc);
    }
    return y;
}

TEST(Decimator, MatchesAPlainConvolutionInEveryForm) {
    struct Row {
        const char* name;
        int taps;
        int factor;
        double cutoff;
        double rate;
    };
    const Row rows[] = {
        {"channel filter at 2.4 MS/s", 41,  5,  200000.0, 2'400'000.0 },
        {"channel filter at 12 MS/s",  201, 25, 200000.0, 12'000'000.0},
        {"480 kHz stage",              151, 2,  90000.0,  480000.0    },
        {"sideband filter (factor 1)", 129, 1,  1400.0,   48000.0     },
        {"audio decimator",            101, 5,  15000.0,  240000.0    },
        {"RDS decimator",              401, 10, 2400.0,   240000.0    },
        {"even taps, factor 3",        12,  3,  1000.0,   48000.0     },
        {"even taps, factor 2",        10,  2,  5000.0,   48000.0     },
        {"even taps, factor 1",        6,   1,  5000.0,   48000.0     },
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> x(20011);
    for (float& v : x) {
        v = uniform(rng);
    }
    const size_t pieces[] = {1, 4097, 7, 333, 2048, 2, 12001};
    for (const Row& row : rows) {
        for (bool baseline : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (baseline ? ", baseline" : ", default path"));
            const ForcedBaseline forced(baseline);
            msid::Decimator d;
            ASSERT_TRUE(msid::decim_init(d, row.taps, row.factor, row.cutoff, row.rate));
            const std::vector<float> taps(d.taps, d.taps + row.taps);
            std::vector<float> got;
            std::vector<float> out;
            size_t at = 0;
            for (size_t k = 0; at < x.size(); ++k) {
                const size_t n = std::min(pieces[k % 7], x.size() - at);
                ASSERT_TRUE(msid::decim_reserve(d, n));
                out.assign(msid::decim_max_out(d, n), std::nanf(""));
                const size_t produced = msid::decim_run(d, x.data() + at, n, out.data());
                ASSERT_LE(produced, out.size());
                got.insert(got.end(), out.begin(), out.begin() + static_cast<long>(produced));
                at += n;
            }
            const std::vector<double> want = reference(x, taps, row.factor);
            ASSERT_EQ(got.size(), want.size());
            double worst = 0.0;
            for (size_t k = 0; k < want.size(); ++k) {
                worst = std::max(worst, std::fabs(got[k] - want[k]));
            }
            EXPECT_LT(worst, 2e-6);
            msid::decim_free(d);
        }
    }
}

}  // namespace
