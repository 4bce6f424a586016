// SPDX-License-Identifier: MIT
// A few NaN or infinite samples (a damaged I/Q file, a bad conversion upstream) must not stop a
// kernel for good: their block is dropped or measured as nothing, and the next clean signal comes
// through. Recursive states (de-emphasis, AGC, DC estimate, timing energies, smoothed spectra)
// would otherwise keep the NaN forever.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "dsp_test_util.h"
#include "msid.h"
#include "signals.h"

namespace sig = sondrelix::signals;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

void spoil(std::vector<float>& v) {
    v[10] = kNaN;
    v[501] = kInf;
    v[v.size() / 2] = -kInf;
}

TEST(NonFinite, DemodulatorClosesTheBadBlockThenRecovers) {
    const double rate = 2'400'000.0;
    for (msid_mode_t mode : {MSID_MODE_WFM, MSID_MODE_NFM, MSID_MODE_AM, MSID_MODE_USB}) {
        SCOPED_TRACE(mode);
        // One demodulator sees the spoiled block, a reference the clean one.
        msid_demod_t* d = msid_demod_new(rate);
        msid_demod_t* ref = msid_demod_new(rate);
        for (msid_demod_t* x : {d, ref}) {
            msid_demod_set_mode(x, mode, 0.0);
            msid_demod_set_volume(x, 1.0f);
        }
        sig::AmSource am(sig::Clock{rate}, 1000.0, 0.5, sig::tone(700.0), 0.5);
        sig::FmSource fm(sig::Clock{rate}, 0.0, 0.5, sig::tone(700.0), 30000.0);
        sig::Source& src = mode == MSID_MODE_AM || mode == MSID_MODE_USB
                               ? static_cast<sig::Source&>(am)
                               : static_cast<sig::Source&>(fm);
        std::vector<float> out(48000), out_ref(48000);
        for (int b = 0; b < 6; ++b) {
            const std::vector<float> iq = src.take(240000);
            std::vector<float> fed = iq;
            if (b == 1) {
                spoil(fed);
            }
            const size_t n = msid_demod_process(d, fed.data(), 240000, out.data(), out.size());
            const size_t m =
                msid_demod_process(ref, iq.data(), 240000, out_ref.data(), out_ref.size());
            ASSERT_EQ(n, m);
            if (b == 1) {
                EXPECT_EQ(msid_demod_squelch_open(d), 0);
                for (size_t k = 0; k < n; ++k) {
                    ASSERT_EQ(out[k], 0.0f);
                }
            }
        }
        // Four clean blocks (0.4 s) later the audio is what it would have been.
        EXPECT_EQ(msid_demod_squelch_open(d), 1);
        const size_t n = 4800;
        for (size_t k = 0; k < n; ++k) {
            ASSERT_TRUE(std::isfinite(out[k]));
        }
        const double a = dsptest::rms(out, 0, n);
        const double b = dsptest::rms(out_ref, 0, n);
        EXPECT_GT(b, 0.01);
        EXPECT_NEAR(a / b, 1.0, 0.1);
        msid_demod_free(d);
        msid_demod_free(ref);
    }
}

TEST(NonFinite, SpectrumAverageRecoversAfterABadFrame) {
    const unsigned n = 256;
    msid_spectrum_t* s = msid_spectrum_new(n);
    msid_spectrum_set_averaging(s, 0.9f);
    msid_spectrum_set_dc_removal(s, 1);
    std::vector<float> iq = sig::CarrierSource(sig::Clock{256.0}, 20.0, 0.5).take(n);
    std::vector<float> bad = iq;
    spoil(bad);
    std::vector<float> out(n);
    msid_spectrum_process(s, bad.data(), out.data());
    msid_spectrum_process(s, iq.data(), out.data());
    for (float v : out) {
        ASSERT_TRUE(std::isfinite(v));
    }
    // The bad frame left the average as it was (-120); the clean one moved it towards the tone.
    EXPECT_NEAR(out[n / 2 + 20], 0.9f * -120.0f + 0.1f * -6.02f, 0.1f);
    // Averaging keeps nothing between calls: a clean call after a bad one is clean.
    msid_spectrum_average(s, bad.data(), 1, out.data());
    EXPECT_EQ(msid_spectrum_average(s, iq.data(), 1, out.data()), 1);
    for (float v : out) {
        ASSERT_TRUE(std::isfinite(v));
    }
    msid_spectrum_free(s);
}

TEST(NonFinite, RdsKeepsDecodingAfterBadSamples) {
    sig::RdsStation st;
    st.ps = "CLEAN UP";
    sig::RdsEncoder enc(st);
    std::vector<uint8_t> bits;
    enc.fill(bits, 104 * 24);
    std::vector<float> mpx = sig::rdsMultiplex(bits);
    mpx[2000] = kNaN;
    mpx[2001] = kInf;
    msid_rds_t* r = msid_rds_new();
    msid_rds_process(r, mpx.data(), mpx.size());
    msid_rds_info_t info;
    msid_rds_info(r, &info);
    EXPECT_EQ(info.ps_valid, 1);
    EXPECT_STREQ(info.ps, "CLEAN UP");
    msid_rds_free(r);
}

}  // namespace
