// SPDX-License-Identifier: MIT
#include "core/signal/pilot_meter.h"

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr double kRate = 240000.0;

// A stereo broadcast multiplex (1.0 = 120 kHz deviation) as a receiver whose sample clock runs
// fast by `ppm` delivers it: the pilot looks lower by the factor 1 + ppm 1e-6. The programme
// (440 Hz left, 1,250 Hz right, L-R on 38 kHz) repeats every 100 ms and is tabulated once; only
// the pilot, which the meter measures, is computed sample by sample.
class Multiplex {
public:
    explicit Multiplex(double ppm, double pilotHz = 19000.0, double noise = 0.02)
        : m_pilotStep(2.0 * std::numbers::pi * pilotHz / (1.0 + ppm * 1e-6) / kRate),
          m_noise(0.0, noise),
          m_programme(24000) {
        const double tau = 2.0 * std::numbers::pi;
        for (size_t i = 0; i < m_programme.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double left = std::sin(tau * 440.0 * t);
            const double right = std::sin(tau * 1250.0 * t);
            // Audio share 0.86 of 75 kHz, in units of 120 kHz.
            m_programme[i] =
                0.5375
                * (0.5 * (left + right) + 0.5 * (left - right) * std::sin(tau * 38000.0 * t));
        }
    }

    std::vector<float> take(size_t n) {
        std::vector<float> out(n);
        for (float& x : out) {
            // Pilot deviation 6.75 kHz.
            const double pilot = 0.05625 * std::sin(m_pilotStep * static_cast<double>(m_n));
            x = static_cast<float>(m_programme[m_n % m_programme.size()] + pilot + m_noise(m_rng));
            ++m_n;
        }
        return out;
    }

private:
    double m_pilotStep;
    uint64_t m_n = 0;
    std::mt19937 m_rng{5};
    std::normal_distribution<double> m_noise;
    std::vector<double> m_programme;
};

TEST(PilotMeter, ClockErrorSignAndSizeAfterFifteenSeconds) {
    struct Row {
        const char* name;
        double ppm;
    };
    const Row rows[] = {
        {"fast_by_2_ppm",  2.0  },
        {"slow_by_10_ppm", -10.0},
        {"exact_clock",    0.0  },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Multiplex mpx(row.ppm);
        PilotMeter meter;
        for (int block = 0; block < 150; ++block) {
            meter.process(mpx.take(24000));  // 100 ms at a time
        }
        const auto result = meter.result();
        ASSERT_TRUE(result);
        EXPECT_NEAR(result->ppm, row.ppm, 0.1);
        EXPECT_DOUBLE_EQ(result->seconds, 15.0);
        EXPECT_GT(result->pilotDB, 20.0);
        EXPECT_LT(result->residual, 0.1);
    }
}

TEST(PilotMeter, PilotAboveNominalReadsNegative) {
    // 19,000.19 Hz in the nominal time base is a clock 10 ppm slow.
    Multiplex mpx(0.0, 19000.19, 0.0);
    PilotMeter meter;
    meter.process(mpx.take(240000 * 5));
    const auto result = meter.result();
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->ppm, -10.0, 0.01);
    EXPECT_LT(result->residual, 0.01);
}

TEST(PilotMeter, ResultNeedsOneHundredAndOneBlocks) {
    Multiplex mpx(0.0);
    PilotMeter meter;
    meter.process(mpx.take(PilotMeter::kBlockLen * 100));
    EXPECT_FALSE(meter.result());
    EXPECT_DOUBLE_EQ(meter.seconds(), 1.0);
    meter.process(mpx.take(PilotMeter::kBlockLen - 1));
    EXPECT_FALSE(meter.result());
    meter.process(mpx.take(1));
    EXPECT_TRUE(meter.result());
    EXPECT_DOUBLE_EQ(meter.seconds(), 1.01);
}

TEST(PilotMeter, NoPilotGivesLowPilotLevel) {
    // Noise only: the "pilot" is no stronger than its neighbours.
    std::mt19937 rng(9);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    std::vector<float> mpx(240000 * 2);
    for (float& x : mpx) {
        x = noise(rng);
    }
    PilotMeter meter;
    meter.process(mpx);
    const auto result = meter.result();
    ASSERT_TRUE(result);
    EXPECT_LT(result->pilotDB, 6.0);
    EXPECT_GT(result->residual, 0.5);
}

TEST(PilotMeter, PhaseRecordStopsAtSixtySeconds) {
    PilotMeter meter;
    std::vector<float> silence(240000, 0.0f);
    for (int s = 0; s < 61; ++s) {
        meter.process(silence);
    }
    EXPECT_DOUBLE_EQ(meter.seconds(), 60.0);
    ASSERT_TRUE(meter.result());
    EXPECT_DOUBLE_EQ(meter.result()->seconds, 60.0);
}

}  // namespace
