// SPDX-License-Identifier: MIT
// Demodulator kernel: rates, bandwidth limits, each mode's tone and level from generated signals,
// sideband rejection, squelch, block-split invariance and buffer edges.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dsp_test_util.h"
#include "msid.h"
#include "signals.h"

namespace sig = sondrelix::signals;

namespace {

struct DemodDeleter {
    void operator()(msid_demod_t* d) const { msid_demod_free(d); }
};
using Demod = std::unique_ptr<msid_demod_t, DemodDeleter>;

constexpr double kRate = 2'400'000.0;

// Runs `pairs` of the source through the demodulator in blocks of `block`, returning the audio.
std::vector<float> demodulate(msid_demod_t* d, sig::Source& src, size_t pairs,
                              size_t block = 65536) {
    std::vector<float> audio;
    std::vector<float> iq(2 * block);
    std::vector<float> out(block);
    for (size_t done = 0; done < pairs;) {
        const size_t n = std::min(block, pairs - done);
        src.generate(iq.data(), n);
        const size_t got = msid_demod_process(d, iq.data(), n, out.data(), out.size());
        audio.insert(audio.end(), out.begin(), out.begin() + static_cast<long>(got));
        done += n;
    }
    return audio;
}

TEST(DemodNew, AcceptsWholeMultiplesOf480kHzOnly) {
    struct Row {
        double rate;
        bool ok;
    };
    const Row rows[] = {
        {2'400'000.0,                              true },
        {2'400'001.0,                              true }, // within 1 Hz
        {2'400'002.0,                              false},
        {300'000.0,                                false}, // rounds to zero
        {480'000.0,                                true },
        {12'000'000.0,                             true },
        {5'760'000.0,                              true },
        {0.0,                                      false},
        {-2'400'000.0,                             false},
        {std::numeric_limits<double>::quiet_NaN(), false},
        {std::numeric_limits<double>::infinity(),  false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rate);
        Demod d(msid_demod_new(row.rate));
        EXPECT_EQ(d != nullptr, row.ok);
    }
}

TEST(DemodMode, BandwidthTakesDefaultOrIsClamped) {
    Demod d(msid_demod_new(kRate));
    ASSERT_TRUE(d);
    EXPECT_EQ(msid_demod_mode(d.get()), MSID_MODE_WFM);
    EXPECT_EQ(msid_demod_bandwidth(d.get()), 180000.0);
    struct Row {
        msid_mode_t mode;
        double asked;
        double got;
    };
    const Row rows[] = {
        {MSID_MODE_WFM, 0.0,                                      180000.0},
        {MSID_MODE_WFM, 300000.0,                                 220000.0},
        {MSID_MODE_WFM, 1.0,                                      120000.0},
        {MSID_MODE_NFM, -5.0,                                     12500.0 },
        {MSID_MODE_NFM, 1e9,                                      25000.0 },
        {MSID_MODE_AM,  2000.0,                                   3000.0  },
        {MSID_MODE_AM,  15000.0,                                  15000.0 },
        {MSID_MODE_USB, 100.0,                                    1500.0  },
        {MSID_MODE_LSB, 9000.0,                                   4000.0  },
        {MSID_MODE_USB, std::numeric_limits<double>::quiet_NaN(), 2800.0  },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.asked);
        msid_demod_set_mode(d.get(), row.mode, row.asked);
        EXPECT_EQ(msid_demod_mode(d.get()), row.mode);
        EXPECT_EQ(msid_demod_bandwidth(d.get()), row.got);
    }
    // Unknown modes are ignored.
    msid_demod_set_mode(d.get(), 5, 1000.0);
    EXPECT_EQ(msid_demod_mode(d.get()), MSID_MODE_USB);
}

TEST(DemodNull, EveryCallToleratesNull) {
    msid_demod_free(nullptr);
    msid_demod_reset(nullptr);
    msid_demod_set_offset(nullptr, 1.0);
    msid_demod_set_mode(nullptr, MSID_MODE_AM, 0.0);
    EXPECT_EQ(msid_demod_mode(nullptr), 0u);
    EXPECT_EQ(msid_demod_bandwidth(nullptr), 0.0);
    EXPECT_EQ(msid_demod_channel_power(nullptr), -120.0f);
    EXPECT_EQ(msid_demod_squelch_open(nullptr), 0);
    size_t count = 99;
    EXPECT_EQ(msid_demod_mpx(nullptr, &count), nullptr);
    EXPECT_EQ(count, 0u);
    float iq[2] = {0.0f, 0.0f};
    float out[4];
    EXPECT_EQ(msid_demod_process(nullptr, iq, 1, out, 4), 0u);
    Demod d(msid_demod_new(kRate));
    EXPECT_EQ(msid_demod_process(d.get(), nullptr, 1, out, 4), 0u);
    EXPECT_EQ(msid_demod_process(d.get(), iq, 0, out, 4), 0u);
}

// A steady 75 kHz deviation is a carrier 75 kHz from the channel: multiplex 75/120, and after
// the de-emphasis settles, audio 1.6 x 0.625 = 1.0 x volume.
TEST(DemodWfm, SteadyDeviationGivesMultiplexAndFullScaleAudio) {
    Demod d(msid_demod_new(kRate));
    msid_demod_set_volume(d.get(), 0.5f);
    sig::CarrierSource src({kRate}, 75000.0, 0.5);
    const std::vector<float> audio = demodulate(d.get(), src, 240000);
    size_t count = 0;
    const float* mpx = msid_demod_mpx(d.get(), &count);
    ASSERT_GT(count, 1000u);
    EXPECT_NEAR(mpx[count - 1], 0.625f, 1e-3f);
    ASSERT_GT(audio.size(), 4000u);
    EXPECT_NEAR(audio.back(), 0.5f, 2e-3f);
}

TEST(DemodWfm, UnmodulatedCarrierGivesSilentMultiplex) {
    Demod d(msid_demod_new(kRate));
    msid_demod_set_offset(d.get(), -300000.0);
    sig::CarrierSource src({kRate}, -300000.0, 1.0);
    demodulate(d.get(), src, 120000);
    size_t count = 0;
    const float* mpx = msid_demod_mpx(d.get(), &count);
    ASSERT_GT(count, 0u);
    for (size_t k = 0; k < count; ++k) {
        ASSERT_NEAR(mpx[k], 0.0f, 1e-4f) << k;
    }
}

// Every mode against a generated signal at an offset: the tone comes out at its frequency and at
// the level the mode promises.
TEST(DemodModes, GeneratedSignalGivesToneAtLevel) {
    const double offset = 250000.0;
    const double tone = 1000.0;
    struct Row {
        const char* name;
        msid_mode_t mode;
        std::unique_ptr<sig::Source> src;
        double level;  // expected peak amplitude before the volume
        double tolerance;
    };
    const sig::Clock clock;  // 2.4 MS/s
    const sig::Audio audio_tone = {
        sig::Tone{tone, 1.0, 0.0}
    };
    std::vector<Row> rows;
    // Wide FM: 60 kHz of a 75 kHz full scale, pre-emphasised as broadcasters do.
    rows.push_back(
        Row{"wfm", MSID_MODE_WFM,
            std::make_unique<sig::FmSource>(clock, offset, 0.5, audio_tone, 60000.0, 50e-6), 0.8,
            0.03});
    // Narrow FM: 3 kHz of the 5 kHz full scale, with the 300 us emphasis its de-emphasis undoes.
    rows.push_back(
        Row{"nfm", MSID_MODE_NFM,
            std::make_unique<sig::FmSource>(clock, offset, 0.5, audio_tone, 3000.0, 300e-6), 0.6,
            0.03});
    // AM and the sidebands go through the AGC, which holds peaks near 0.3.
    rows.push_back(Row{"am", MSID_MODE_AM,
                       std::make_unique<sig::AmSource>(clock, offset, 0.5, audio_tone, 0.6), 0.3,
                       0.04});
    rows.push_back(Row{"usb", MSID_MODE_USB,
                       std::make_unique<sig::SsbSource>(clock, offset, 0.3, audio_tone, true), 0.3,
                       0.04});
    rows.push_back(Row{"lsb", MSID_MODE_LSB,
                       std::make_unique<sig::SsbSource>(clock, offset, 0.3, audio_tone, false), 0.3,
                       0.04});
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        Demod d(msid_demod_new(kRate));
        msid_demod_set_mode(d.get(), row.mode, 0.0);
        msid_demod_set_offset(d.get(), offset);
        msid_demod_set_volume(d.get(), 1.0f);
        // 0.5 s: the levels above need AGC gains near 1, reached within a few thousand samples.
        const std::vector<float> audio = demodulate(d.get(), *row.src, 1'200'000);
        ASSERT_GE(audio.size(), 23000u);
        // The last 0.25 s (250 whole cycles), after filters, de-emphasis and AGC settled.
        const size_t n = 12000;
        const size_t first = audio.size() - n;
        const double a = dsptest::toneAmplitude(audio, tone, 48000.0, first, n);
        EXPECT_NEAR(a, row.level, row.tolerance);
        // The tone is what is there: little else in the audio.
        const double total = dsptest::rms(audio, first, n) * std::sqrt(2.0);
        EXPECT_GT(a / total, 0.95);
    }
}

// Upper sideband hears the upper tone and rejects one on the lower side (and the reverse), the two
// sharing one AGC so their levels compare directly.
TEST(DemodSideband, RejectsOppositeSidebandBy30Db) {
    const double offset = -100000.0;
    for (bool upper : {true, false}) {
        SCOPED_TRACE(upper ? "usb" : "lsb");
        Demod d(msid_demod_new(kRate));
        msid_demod_set_mode(d.get(), upper ? MSID_MODE_USB : MSID_MODE_LSB, 0.0);
        msid_demod_set_offset(d.get(), offset);
        msid_demod_set_volume(d.get(), 1.0f);
        // Wanted 1 kHz on the chosen side, unwanted 1.25 kHz as strong on the other.
        const sig::Clock clock;  // 2.4 MS/s
        sig::SsbSource wanted(clock, offset, 0.2, sig::tone(1000.0), upper);
        sig::SsbSource unwanted(clock, offset, 0.2, sig::tone(1250.0), !upper);
        struct Sum : sig::Source {
            sig::Source& a;
            sig::Source& b;
            Sum(sig::Source& x, sig::Source& y) : a(x), b(y) {}
            void generate(float* iq, size_t pairs) override {
                std::vector<float> tmp(2 * pairs);
                a.generate(iq, pairs);
                b.generate(tmp.data(), pairs);
                for (size_t k = 0; k < 2 * pairs; ++k) {
                    iq[k] += tmp[k];
                }
            }
        } both(wanted, unwanted);
        const std::vector<float> audio = demodulate(d.get(), both, 1'200'000);
        const size_t n = 19200;  // 0.4 s: whole cycles of both tones
        const size_t first = audio.size() - n;
        const double a_wanted = dsptest::toneAmplitude(audio, 1000.0, 48000.0, first, n);
        const double a_unwanted = dsptest::toneAmplitude(audio, 1250.0, 48000.0, first, n);
        EXPECT_GT(dsptest::db(a_wanted / a_unwanted), 30.0) << a_wanted << " vs " << a_unwanted;
    }
}

TEST(DemodSquelch, ClosedSquelchStillDeliversTheFullCountOfZeros) {
    Demod d(msid_demod_new(kRate));
    sig::FmSource src(sig::Clock{kRate}, 0.0, 0.01, sig::tone(1000.0, 1.0), 50000.0);  // -40 dBFS
    std::vector<float> iq = src.take(48000);
    std::vector<float> out(4096, 7.0f);
    msid_demod_set_squelch(d.get(), -20.0f);
    const size_t got = msid_demod_process(d.get(), iq.data(), 48000, out.data(), out.size());
    EXPECT_GT(got, 900u);
    EXPECT_EQ(msid_demod_squelch_open(d.get()), 0);
    EXPECT_NEAR(msid_demod_channel_power(d.get()), -40.0f, 1.0f);
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + static_cast<long>(got),
                            [](float v) { return v == 0.0f; }));
    EXPECT_EQ(out[got], 7.0f);  // nothing beyond the count
    msid_demod_set_squelch(d.get(), -50.0f);
    msid_demod_process(d.get(), iq.data(), 48000, out.data(), out.size());
    EXPECT_EQ(msid_demod_squelch_open(d.get()), 1);

    // A NaN in the block makes the power NaN, which closes the squelch.
    iq[100] = std::numeric_limits<float>::quiet_NaN();
    msid_demod_set_dc_removal(d.get(), 0);
    msid_demod_process(d.get(), iq.data(), 48000, out.data(), out.size());
    EXPECT_EQ(msid_demod_squelch_open(d.get()), 0);
}

TEST(DemodBlocks, ShortBlocksReturnZeroAndKeepOrUpdateTheVerdict) {
    Demod d(msid_demod_new(kRate));
    msid_demod_set_mode(d.get(), MSID_MODE_NFM, 0.0);
    msid_demod_set_squelch(d.get(), -30.0f);
    sig::CarrierSource loud(sig::Clock{kRate}, 0.0, 1.0);
    std::vector<float> iq = loud.take(24000);
    std::vector<float> out(1024);
    msid_demod_process(d.get(), iq.data(), 24000, out.data(), out.size());
    ASSERT_EQ(msid_demod_squelch_open(d.get()), 1);
    const float power = msid_demod_channel_power(d.get());
    // Three input samples cannot make a 240 kHz sample: nothing changes.
    EXPECT_EQ(msid_demod_process(d.get(), iq.data(), 3, out.data(), out.size()), 0u);
    EXPECT_EQ(msid_demod_channel_power(d.get()), power);
    EXPECT_EQ(msid_demod_squelch_open(d.get()), 1);
    // Then, at a block that yields a 240 kHz sample but no 48 kHz one, the verdict is renewed
    // (an empty measurement reads -120 dB and closes this squelch).
    bool seen = false;
    for (int k = 0; k < 40 && !seen; ++k) {
        const size_t got = msid_demod_process(d.get(), iq.data(), 10, out.data(), out.size());
        if (got == 0 && msid_demod_channel_power(d.get()) == -120.0f) {
            seen = true;
            EXPECT_EQ(msid_demod_squelch_open(d.get()), 0);
        }
    }
    EXPECT_TRUE(seen);
}

TEST(DemodOutput, NeverExceedsFullScaleAndRespectsCapacity) {
    Demod d(msid_demod_new(kRate));
    msid_demod_set_volume(d.get(), 1000.0f);
    sig::FmSource src(sig::Clock{kRate}, 0.0, 1.0, sig::tone(700.0, 1.0), 75000.0);
    std::vector<float> iq = src.take(100000);
    std::vector<float> out(10, 5.0f);
    const size_t got = msid_demod_process(d.get(), iq.data(), 100000, out.data(), 7);
    EXPECT_EQ(got, 7u);
    EXPECT_EQ(out[7], 5.0f);
    std::vector<float> all(4096);
    const size_t n = msid_demod_process(d.get(), iq.data(), 100000, all.data(), all.size());
    ASSERT_GT(n, 0u);
    for (size_t k = 0; k < n; ++k) {
        ASSERT_LE(std::fabs(all[k]), 1.0f);
    }
}

// One block or many odd-sized ones: the decimators keep the remainders, so the audio and the
// multiplex are the same (to float rounding of the oscillator's block phases).
TEST(DemodBlocks, OneBlockOrManyOddBlocksGiveTheSameAudio) {
    for (msid_mode_t mode : {MSID_MODE_WFM, MSID_MODE_NFM, MSID_MODE_AM, MSID_MODE_USB}) {
        SCOPED_TRACE(mode);
        sig::WfmProgram program;
        program.left = sig::tone(1000.0, 0.8);
        program.right = sig::tone(1500.0, 0.5);
        sig::FmSource nfm(sig::Clock{kRate}, 12345.0, 0.3, sig::tone(800.0, 1.0), 4000.0);
        sig::WfmSource wfm(sig::Clock{kRate}, 12345.0, 0.3, program);
        sig::Source& src = mode == MSID_MODE_WFM ? static_cast<sig::Source&>(wfm) : nfm;
        const size_t total = 240000;
        const std::vector<float> iq = src.take(total);

        Demod one(msid_demod_new(kRate));
        Demod many(msid_demod_new(kRate));
        for (msid_demod_t* d : {one.get(), many.get()}) {
            msid_demod_set_mode(d, mode, 0.0);
            msid_demod_set_offset(d, 12345.0);
            msid_demod_set_dc_removal(d, 0);  // the running DC estimate steps once per block
        }
        std::vector<float> a(total), b;
        a.resize(msid_demod_process(one.get(), iq.data(), total, a.data(), a.size()));
        const size_t sizes[] = {1, 7, 333, 4097, 2, 65537, 11, 999};
        std::vector<float> out(total);
        for (size_t done = 0, i = 0; done < total; ++i) {
            const size_t n = std::min(sizes[i % 8], total - done);
            const size_t got =
                msid_demod_process(many.get(), iq.data() + 2 * done, n, out.data(), out.size());
            b.insert(b.end(), out.begin(), out.begin() + static_cast<long>(got));
            done += n;
        }
        ASSERT_EQ(a.size(), b.size());
        ASSERT_GT(a.size(), 4000u);
        for (size_t k = 0; k < a.size(); ++k) {
            ASSERT_NEAR(a[k], b[k], 2e-4f) << k;
        }
    }
}

TEST(DemodOffset, ZeroOffsetLeavesSamplesUntouchedAndPhaseSurvivesChanges) {
    // With no offset a carrier at 0 Hz stays at 0 Hz: the wide-FM multiplex is silent.
    Demod d(msid_demod_new(kRate));
    sig::CarrierSource dc(sig::Clock{kRate}, 0.0, 0.5, 0.7);
    demodulate(d.get(), dc, 48000);
    size_t count = 0;
    const float* mpx = msid_demod_mpx(d.get(), &count);
    ASSERT_GT(count, 100u);
    EXPECT_NEAR(mpx[count - 1], 0.0f, 1e-5f);
    // Moving the offset and back on a steady carrier leaves no phase step: the discriminator sees
    // only the frequency of the moment, never a jump.
    msid_demod_set_offset(d.get(), 1000.0);
    demodulate(d.get(), dc, 12000);
    msid_demod_set_offset(d.get(), 0.0);
    std::vector<float> iq = dc.take(48000);
    std::vector<float> out(2000);
    msid_demod_process(d.get(), iq.data(), 48000, out.data(), out.size());
    mpx = msid_demod_mpx(d.get(), &count);
    ASSERT_GT(count, 100u);
    EXPECT_NEAR(mpx[count - 1], 0.0f, 1e-5f);
}

TEST(Lowpass, UnitGainAtDcAndSymmetric) {
    std::vector<float> taps(41, -1.0f);
    msid_lowpass(taps.data(), 41, 200000.0, 2'400'000.0);
    double sum = 0.0;
    for (float t : taps) {
        sum += t;
    }
    EXPECT_NEAR(sum, 1.0, 1e-6);
    for (size_t k = 0; k < taps.size(); ++k) {
        EXPECT_FLOAT_EQ(taps[k], taps[taps.size() - 1 - k]);
    }
    // Fewer than three taps, or no array: nothing is written.
    float two[2] = {5.0f, 5.0f};
    msid_lowpass(two, 2, 1000.0, 48000.0);
    EXPECT_EQ(two[0], 5.0f);
    msid_lowpass(nullptr, 41, 1000.0, 48000.0);
}

}  // namespace
