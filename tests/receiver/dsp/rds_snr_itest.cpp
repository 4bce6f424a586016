// SPDX-License-Identifier: MIT
// Measurement: the lowest RF signal-to-noise ratio at which the programme service name is still
// complete within 10 s, through the real path (generated stereo broadcast with RDS at 2.4 MS/s,
// white noise, wide-FM demodulator, RDS decoder). SNR is carrier power over the noise power in
// 200 kHz around it. Labelled long: it takes about a minute. Prints the figure and fails only
// when RDS needs a much better signal than it did when this was written.
#include <cstdio>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "msid.h"
#include "signals.h"

namespace sig = sondrelix::signals;

namespace {

// Seconds until PS is complete (ps_valid with the right name), or -1 within `limit_s`.
double secondsToPs(double snr_db, uint64_t seed, double limit_s = 10.0) {
    const double rate = 2'400'000.0;
    const double offset = 400000.0;
    const double amplitude = 0.1;
    sig::WfmProgram program;
    program.left = {
        {1000.0, 0.6},
        {3100.0, 0.2}
    };
    program.right = sig::tone(440.0, 0.6);
    program.rds = true;
    program.station.ps = "SNR TEST";
    program.station.rt = "Measuring\r";
    sig::WfmSource src(sig::Clock{rate}, offset, amplitude, program);
    const double noise = sig::noisePowerForSnr(amplitude * amplitude, snr_db, rate, 200000.0);
    std::mt19937_64 rng(seed);
    msid_demod_t* d = msid_demod_new(rate);
    msid_demod_set_offset(d, offset);
    msid_rds_t* r = msid_rds_new();
    const size_t block = 48000;  // 20 ms
    std::vector<float> iq(2 * block), audio(8192);
    double found = -1.0;
    for (size_t b = 0; b * 0.02 < limit_s; ++b) {
        src.generate(iq.data(), block);
        sig::addNoise(iq.data(), block, noise, rng);
        msid_demod_process(d, iq.data(), block, audio.data(), audio.size());
        size_t count = 0;
        const float* mpx = msid_demod_mpx(d, &count);
        msid_rds_process(r, mpx, count);
        msid_rds_info_t info;
        msid_rds_info(r, &info);
        if (info.ps_valid && std::string(info.ps) == "SNR TEST") {
            found = static_cast<double>(b + 1) * 0.02;
            break;
        }
    }
    msid_rds_free(r);
    msid_demod_free(d);
    return found;
}

TEST(RdsSnr, LowestSnrWithPsWithin10Seconds) {
    double lowest = 99.0;
    for (double snr = 24.0; snr >= 0.0; snr -= 1.0) {
        // Two noise seeds: the figure is where both still succeed.
        const double a = secondsToPs(snr, 1);
        const double b = a >= 0.0 ? secondsToPs(snr, 2) : -1.0;
        std::printf("SNR %5.1f dB (in 200 kHz): PS after %.2f s / %.2f s\n", snr, a, b);
        if (a < 0.0 || b < 0.0) {
            break;
        }
        lowest = snr;
    }
    std::printf("lowest SNR with PS complete within 10 s: %.1f dB\n", lowest);
    RecordProperty("lowest_snr_db", std::to_string(lowest));
    EXPECT_LE(lowest, 16.0);
}

}  // namespace
