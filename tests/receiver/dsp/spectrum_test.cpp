// SPDX-License-Identifier: MIT
// Spectrum engine: sizes, a naive DFT reference, smoothing, DC handling, averaging and the
// envelope measure.
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "msid.h"
#include "signals.h"

namespace sig = sondrelix::signals;

namespace {

struct SpectrumDeleter {
    void operator()(msid_spectrum_t* s) const { msid_spectrum_free(s); }
};
using Spectrum = std::unique_ptr<msid_spectrum_t, SpectrumDeleter>;

// Reference: Hann-windowed DFT by the definition, in display order, in dB of a full-scale tone.
std::vector<double> naiveSpectrumDb(const std::vector<float>& iq, size_t n) {
    std::vector<std::complex<double>> x(n);
    double wsum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n);
        wsum += w;
        x[i] = w * std::complex<double>(iq[2 * i], iq[2 * i + 1]);
    }
    std::vector<double> out(n);
    for (size_t k = 0; k < n; ++k) {
        std::complex<double> acc{};
        for (size_t i = 0; i < n; ++i) {
            acc += x[i] * std::polar(1.0, -2.0 * std::numbers::pi * k * i / n);
        }
        const double p = std::norm(acc) / (wsum * wsum);
        out[(k + n / 2) % n] = 10.0 * std::log10(std::max(p, 1e-14));
    }
    return out;
}

std::vector<float> randomIq(size_t pairs, uint64_t seed) {
    std::vector<float> iq(2 * pairs, 0.0f);
    sig::addNoise(iq, 0.1, seed);
    return iq;
}

TEST(SpectrumNew, AcceptsPowersOfTwoFrom64To65536) {
    struct Row {
        unsigned n;
        bool ok;
    };
    const Row rows[] = {
        {32,     false},
        {63,     false},
        {64,     true },
        {100,    false},
        {4096,   true },
        {65536,  true },
        {131072, false},
        {0,      false}
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.n);
        Spectrum s(msid_spectrum_new(row.n));
        EXPECT_EQ(s != nullptr, row.ok);
        if (s) {
            EXPECT_EQ(msid_spectrum_size(s.get()), static_cast<int>(row.n));
        }
    }
}

TEST(SpectrumProcess, MatchesNaiveDftAtSmallSizes) {
    for (unsigned n : {64u, 128u, 256u}) {
        SCOPED_TRACE(n);
        Spectrum s(msid_spectrum_new(n));
        // A tone between bins plus noise exercises every bin.
        std::vector<float> iq = sig::CarrierSource(sig::Clock{1.0e6}, 1.0e6 * 5.3 / n, 0.8).take(n);
        const std::vector<float> noise = randomIq(n, n);
        for (size_t k = 0; k < iq.size(); ++k) {
            iq[k] += noise[k];
        }
        std::vector<float> out(n);
        msid_spectrum_process(s.get(), iq.data(), out.data());
        const std::vector<double> ref = naiveSpectrumDb(iq, n);
        for (size_t k = 0; k < n; ++k) {
            ASSERT_NEAR(out[k], ref[k], 1e-3) << "bin " << k;
        }
    }
}

TEST(SpectrumProcess, FullScaleToneOnABinReadsZeroDbInItsDisplayBin) {
    const unsigned n = 1024;
    Spectrum s(msid_spectrum_new(n));
    const double rate = 1.024e6;
    const double bin_hz = rate / n;
    std::vector<float> out(n);
    for (int bin : {-300, -1, 0, 1, 511}) {
        SCOPED_TRACE(bin);
        msid_spectrum_reset(s.get());
        const std::vector<float> iq =
            sig::CarrierSource(sig::Clock{rate}, bin * bin_hz, 1.0).take(n);
        msid_spectrum_process(s.get(), iq.data(), out.data());
        EXPECT_NEAR(out[static_cast<size_t>(bin + static_cast<int>(n) / 2)], 0.0f, 1e-3f);
    }
}

// The power-to-dB conversion is a polynomial, not log10: it holds 1e-4 dB at every level and
// every mantissa (random amplitudes over 18 decades of power, so every octave and both sides of
// the mantissa fold are hit). The reference is the double-precision DFT of the same input; the
// float transform adds a few 1e-6 dB at the tone's bin.
TEST(SpectrumProcess, DbValuesWithinATenThousandthOfADbAtEveryLevel) {
    const unsigned n = 64;
    Spectrum s(msid_spectrum_new(n));
    std::vector<float> out(n);
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> decades(-6.0, 3.0);
    double worst = 0.0;
    for (int k = 0; k < 400; ++k) {
        const double amplitude = std::pow(10.0, decades(rng));
        const std::vector<float> iq =
            sig::CarrierSource(sig::Clock{64.0}, 5.0, amplitude).take(n);  // on bin 5
        msid_spectrum_reset(s.get());
        msid_spectrum_process(s.get(), iq.data(), out.data());
        const std::vector<double> ref = naiveSpectrumDb(iq, n);
        const size_t bin = n / 2 + 5;
        ASSERT_GT(ref[bin], -125.0);
        worst = std::max(worst, std::fabs(out[bin] - ref[bin]));
    }
    EXPECT_LE(worst, 1e-4);
}

TEST(SpectrumProcess, FirstFrameUnsmoothedThenExponentialAverageInDb) {
    const unsigned n = 256;
    Spectrum s(msid_spectrum_new(n));
    msid_spectrum_set_averaging(s.get(), 0.6f);
    const std::vector<float> a = randomIq(n, 1);
    const std::vector<float> b = randomIq(n, 2);
    std::vector<float> first(n), second(n), ref_b(n);
    msid_spectrum_process(s.get(), a.data(), first.data());
    msid_spectrum_process(s.get(), b.data(), second.data());
    Spectrum fresh(msid_spectrum_new(n));
    msid_spectrum_process(fresh.get(), b.data(), ref_b.data());
    for (size_t k = 0; k < n; ++k) {
        ASSERT_NEAR(second[k], 0.6f * first[k] + 0.4f * ref_b[k], 1e-4f) << k;
    }
    // After a reset the next frame stands alone again.
    msid_spectrum_reset(s.get());
    msid_spectrum_process(s.get(), b.data(), second.data());
    for (size_t k = 0; k < n; ++k) {
        ASSERT_NEAR(second[k], ref_b[k], 1e-4f) << k;
    }
}

TEST(SpectrumProcess, AveragingFactorIsClamped) {
    // Clamped to 0.99: a second frame moves the average by 1 % of the difference.
    const unsigned n = 64;
    Spectrum s(msid_spectrum_new(n));
    msid_spectrum_set_averaging(s.get(), 5.0f);
    std::vector<float> zero(2 * n, 0.0f), out(n);
    std::vector<float> tone = sig::CarrierSource(sig::Clock{64.0}, 0.0, 1.0).take(n);
    msid_spectrum_process(s.get(), zero.data(), out.data());
    msid_spectrum_process(s.get(), tone.data(), out.data());
    EXPECT_NEAR(out[n / 2], 0.99f * -140.0f + 0.01f * 0.0f, 1e-3f);
    // Negative (and NaN) become 0: no smoothing at all.
    msid_spectrum_set_averaging(s.get(), -1.0f);
    msid_spectrum_process(s.get(), zero.data(), out.data());
    EXPECT_NEAR(out[n / 2], -140.0f, 1e-3f);
}

TEST(SpectrumProcess, ZeroFrameFloorsAtMinus140) {
    const unsigned n = 128;
    Spectrum s(msid_spectrum_new(n));
    std::vector<float> zero(2 * n, 0.0f), out(n);
    msid_spectrum_process(s.get(), zero.data(), out.data());
    for (float v : out) {
        ASSERT_NEAR(v, -140.0f, 1e-3f);
    }
}

TEST(SpectrumProcess, DcPeakAtCentreBinGoesWithDcRemoval) {
    const unsigned n = 256;
    Spectrum s(msid_spectrum_new(n));
    std::vector<float> dc(2 * n);
    for (size_t k = 0; k < n; ++k) {
        dc[2 * k] = 0.5f;
        dc[2 * k + 1] = -0.25f;
    }
    std::vector<float> out(n);
    msid_spectrum_process(s.get(), dc.data(), out.data());
    EXPECT_GT(out[n / 2], -10.0f);
    msid_spectrum_set_dc_removal(s.get(), 1);
    msid_spectrum_reset(s.get());
    msid_spectrum_process(s.get(), dc.data(), out.data());
    EXPECT_LT(out[n / 2], -100.0f);
}

TEST(SpectrumAverage, OneFrameEqualsUnsmoothedProcessWithDcRemoval) {
    const unsigned n = 512;
    Spectrum s(msid_spectrum_new(n));
    Spectrum t(msid_spectrum_new(n));
    msid_spectrum_set_dc_removal(t.get(), 1);
    std::vector<float> iq = randomIq(n, 7);
    for (size_t k = 0; k < n; ++k) {
        iq[2 * k] += 0.3f;  // a DC offset both must remove
    }
    std::vector<float> a(n), b(n);
    EXPECT_EQ(msid_spectrum_average(s.get(), iq.data(), 1, a.data()), 1);
    msid_spectrum_process(t.get(), iq.data(), b.data());
    for (size_t k = 0; k < n; ++k) {
        ASSERT_NEAR(a[k], b[k], 1e-4f) << k;
    }
}

TEST(SpectrumAverage, MeanOfFramesLeavesTheLiveAverageAlone) {
    const unsigned n = 128;
    Spectrum s(msid_spectrum_new(n));
    // Frame 1: a tone in bin 10; frame 2: silence. The mean power is half: -3 dB.
    std::vector<float> iq = sig::CarrierSource(sig::Clock{128.0}, 10.0, 1.0).take(n);
    iq.resize(4 * n, 0.0f);
    std::vector<float> out(n);
    ASSERT_EQ(msid_spectrum_average(s.get(), iq.data(), 2, out.data()), 1);
    EXPECT_NEAR(out[n / 2 + 10], -3.0103f, 1e-3f);
    // The live display's first frame is still pending: process shows a frame unsmoothed.
    std::vector<float> live(n);
    msid_spectrum_process(s.get(), iq.data(), live.data());
    EXPECT_NEAR(live[n / 2 + 10], 0.0f, 1e-3f);
}

// The caller's buffer is never left holding an old spectrum as if it were new: either the call
// writes a fresh one (and says 1), or it writes nothing and says 0.
TEST(SpectrumAverage, ReportsWhetherItWrote) {
    const unsigned n = 64;
    Spectrum s(msid_spectrum_new(n));
    std::vector<float> iq(2 * n, 0.0f), out(n, 42.0f);
    EXPECT_EQ(msid_spectrum_average(s.get(), iq.data(), 0, out.data()), 0);
    EXPECT_EQ(out[0], 42.0f);
    EXPECT_EQ(msid_spectrum_average(nullptr, iq.data(), 1, out.data()), 0);
    EXPECT_EQ(msid_spectrum_average(s.get(), nullptr, 1, out.data()), 0);
    EXPECT_EQ(msid_spectrum_average(s.get(), iq.data(), 1, out.data()), 1);
    EXPECT_NEAR(out[0], -140.0f, 1e-3f);
}

TEST(SpectrumEnvelope, ConstantEnvelopeNearZeroAmplitudeModulationLarge) {
    const unsigned n = 4096;
    const double rate = 2.4e6;
    Spectrum s(msid_spectrum_new(n));
    EXPECT_EQ(msid_spectrum_envelope_cv(s.get(), 0, 100), 1.0f);  // nothing transformed yet
    std::vector<float> out(n);
    const double bin_hz = rate / n;
    const int centre = static_cast<int>(n / 2) + static_cast<int>(200000.0 / bin_hz);
    const int half_width = static_cast<int>(15000.0 / bin_hz);

    std::vector<float> fm =
        sig::FmSource(sig::Clock{rate}, 200000.0, 0.5, sig::tone(3000.0, 1.0), 5000.0).take(n);
    msid_spectrum_average(s.get(), fm.data(), 1, out.data());
    const float cv_fm =
        msid_spectrum_envelope_cv(s.get(), centre - half_width, centre + half_width);

    std::vector<float> am =
        sig::AmSource(sig::Clock{rate}, 200000.0, 0.3, sig::tone(3000.0, 1.0), 0.8).take(n);
    msid_spectrum_average(s.get(), am.data(), 1, out.data());
    const float cv_am =
        msid_spectrum_envelope_cv(s.get(), centre - half_width, centre + half_width);
    EXPECT_LT(cv_fm, 0.05f);
    EXPECT_GT(cv_am, 0.4f);

    // Limits that leave nothing to measure.
    EXPECT_EQ(msid_spectrum_envelope_cv(s.get(), 10, 5), 1.0f);
    EXPECT_EQ(msid_spectrum_envelope_cv(s.get(), 5000, 6000), 1.0f);
    EXPECT_EQ(msid_spectrum_envelope_cv(nullptr, 0, 10), 1.0f);
}

TEST(SpectrumNull, CallsOnNullDoNothing) {
    msid_spectrum_free(nullptr);
    msid_spectrum_reset(nullptr);
    msid_spectrum_set_dc_removal(nullptr, 1);
    msid_spectrum_set_averaging(nullptr, 0.3f);
    EXPECT_EQ(msid_spectrum_size(nullptr), 0);
    std::vector<float> iq(128, 0.0f), out(64, 3.0f);
    msid_spectrum_process(nullptr, iq.data(), out.data());
    Spectrum s(msid_spectrum_new(64));
    msid_spectrum_process(s.get(), nullptr, out.data());
    msid_spectrum_process(s.get(), iq.data(), nullptr);
    EXPECT_EQ(out[0], 3.0f);
}

}  // namespace
