// SPDX-License-Identifier: MIT
// The signal generators that the kernel tests (and later the emulated receiver) rely on: sample
// conversion, files, the clock error, Mode S and RDS framing, noise level and FM deviation.
#include "signals.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sig = sondrelix::signals;

namespace {

// Mean frequency of a complex signal from its phase steps (Hz).
double meanFrequency(const std::vector<float>& iq, double rate) {
    std::complex<double> acc{};
    for (size_t k = 1; k < iq.size() / 2; ++k) {
        const std::complex<double> a(iq[2 * k - 2], iq[2 * k - 1]);
        const std::complex<double> b(iq[2 * k], iq[2 * k + 1]);
        acc += b * std::conj(a);
    }
    return std::arg(acc) * rate / (2.0 * std::numbers::pi);
}

TEST(Signals, Int16ConversionRoundsHalfAwayAndClamps) {
    struct Row {
        float in;
        int16_t out;
    };
    const Row rows[] = {
        {0.0f,                                    0     },
        {1.0f,                                    32767 },
        {-1.0f,                                   -32767},
        {1.5f,                                    32767 },
        {-1.5f,                                   -32768},
        {0.5f,                                    16384 },
        {-0.5f,                                   -16384},
        {std::numeric_limits<float>::quiet_NaN(), 0     },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(sig::toInt16({row.in})[0], row.out);
    }
}

TEST(Signals, WritersProduceLittleEndianPairs) {
    const std::string dir = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "/tmp";
    const std::vector<float> iq = {0.25f, -0.5f, 1.0f, -1.0f};
    const std::string f32 = dir + "/iq.cf32";
    const std::string s16 = dir + "/iq.cs16";
    ASSERT_TRUE(sig::writeIqFloat(f32, iq));
    ASSERT_TRUE(sig::writeIqInt16(s16, iq));
    auto read = [](const std::string& path) {
        std::vector<unsigned char> bytes;
        FILE* f = std::fopen(path.c_str(), "rb");
        for (int c; f != nullptr && (c = std::fgetc(f)) != EOF;) {
            bytes.push_back(static_cast<unsigned char>(c));
        }
        if (f != nullptr) {
            std::fclose(f);
        }
        return bytes;
    };
    EXPECT_EQ(read(f32).size(), 16u);
    const std::vector<unsigned char> b = read(s16);
    ASSERT_EQ(b.size(), 8u);
    // 0.25 -> 8192 (0x2000), -0.5 -> -16384 (0xC000), low byte first.
    EXPECT_EQ(b[0], 0x00);
    EXPECT_EQ(b[1], 0x20);
    EXPECT_EQ(b[2], 0x00);
    EXPECT_EQ(b[3], 0xC0);
    EXPECT_FALSE(sig::writeIqFloat(dir + "/no/such/folder/x", iq));
}

TEST(Signals, ClockErrorMovesTheCarrierAndScalesModulation) {
    const double rate = 2'400'000.0;
    struct Row {
        double ppm;
        double centre;
        double expected;  // carrier offset 100 kHz as the receiver sees it (nominal rate)
    };
    const Row rows[] = {
        {0.0,   100e6,  100000.0                            },
        {10.0,  100e6,  (100000.0 - 1000.0) / (1.0 + 10e-6) },
        {-25.0, 1.09e9, (100000.0 + 27250.0) / (1.0 - 25e-6)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ppm);
        sig::Clock clock{rate, row.ppm, row.centre};
        const std::vector<float> iq = sig::CarrierSource(clock, 100000.0, 0.5).take(240000);
        EXPECT_NEAR(meanFrequency(iq, rate), row.expected, 0.5);
    }
}

TEST(Signals, FmDeviationAndNoisePower) {
    // A carrier frequency-modulated by a square-free sine: the mean of |f - f0| over whole cycles
    // is 2/pi of the peak deviation.
    const double rate = 2'400'000.0;
    const std::vector<float> iq =
        sig::FmSource(sig::Clock{rate}, 0.0, 1.0, sig::tone(1000.0), 50000.0).take(240000);
    double sum = 0.0;
    for (size_t k = 1; k < iq.size() / 2; ++k) {
        const std::complex<double> a(iq[2 * k - 2], iq[2 * k - 1]);
        const std::complex<double> b(iq[2 * k], iq[2 * k + 1]);
        sum += std::fabs(std::arg(b * std::conj(a))) * rate / (2.0 * std::numbers::pi);
    }
    EXPECT_NEAR(sum / (iq.size() / 2 - 1), 50000.0 * 2.0 / std::numbers::pi, 100.0);

    std::vector<float> noise(200000, 0.0f);
    sig::addNoise(noise, 0.01, 5);
    EXPECT_NEAR(sig::meanPower(noise), 0.01, 0.0005);
    // 20 dB in 200 kHz of a 2.4 MHz stream: the total is 12 times the in-band noise.
    EXPECT_NEAR(sig::noisePowerForSnr(1.0, 20.0, 2.4e6, 200e3), 0.12, 1e-12);
}

TEST(Signals, ModeSSquitterRebuildsAPublishedMessage) {
    // 8D 4840D6 202CC371C32CE0 576098: DF17, CA5, address 4840D6, identification message.
    const auto m = sig::modesSquitter(0x4840D6, {0x20, 0x2C, 0xC3, 0x71, 0xC3, 0x2C, 0xE0});
    EXPECT_EQ(std::vector<uint8_t>(m.begin(), m.end()),
              sig::fromHex("8D4840D6202CC371C32CE0576098"));
    std::vector<float> mag(800, 0.0f);
    sig::addModesBurst(mag, 10, m.data(), m.size(), 1.0f);
    // Preamble pulses at 0, 1, 3.5 and 4.5 us; then bit 0 (a 1) in the first half of its slot.
    for (size_t k : {10u, 16u, 31u, 37u, 58u}) {
        EXPECT_EQ(mag[k], 1.0f) << k;
    }
    EXPECT_EQ(mag[13], 0.0f);
    EXPECT_EQ(mag[61], 0.0f);
}

TEST(Signals, RdsGroupsCarryStationFields) {
    const sig::RdsStation st{0xABCD, 3, true, std::string("ABCDEFGH"), std::string("XY"), false};
    const sig::RdsGroup g0 = sig::rdsGroup0A(st, 2);
    EXPECT_EQ(g0.blocks[0], 0xABCD);
    EXPECT_EQ(g0.blocks[1], 0x0400 | (3 << 5) | 2);
    EXPECT_EQ(g0.blocks[3], ('E' << 8) | 'F');
    const sig::RdsGroup g2 = sig::rdsGroup2A(st, 0);
    EXPECT_EQ(g2.blocks[1] >> 12, 2);
    EXPECT_EQ(g2.blocks[2], ('X' << 8) | 'Y');
    EXPECT_EQ(g2.blocks[3], ('\r' << 8) | ' ');  // the text ends with a carriage return
    std::vector<uint8_t> bits;
    sig::appendGroupBits(g0, bits);
    ASSERT_EQ(bits.size(), 104u);
    // Block A: PI then its check word XOR offset A.
    uint32_t a = 0;
    for (int k = 0; k < 26; ++k) {
        a = (a << 1) | bits[static_cast<size_t>(k)];
    }
    EXPECT_EQ(a, sig::rdsBlock(0xABCD, sig::RdsOffset::A));
    EXPECT_EQ(a & 0x3FF, (sig::rdsCheckword(0xABCD) ^ 0x0FCu));
}

}  // namespace
