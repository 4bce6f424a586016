// SPDX-License-Identifier: MIT
#include "core/engine/pilot_calibration.h"

#include <gtest/gtest.h>

namespace {

using Meter = PilotCalibrationStep::Meter;

// Polls are fed by hand to the calibration step, with a state carried from one call to the next,
// to check when a pilot measurement changes the receiver's correction. A first poll without a
// result opens a session and later ones judge the result, which may be applied, held until a
// second station agrees, or ignored. The defaults here describe a measurement just good enough to
// accept, so a test overrides only the value it is about.
PilotMeter::Result measured(double ppm, double seconds = 15.0, double pilotDB = 20.0,
                            double residual = 0.2) {
    return PilotMeter::Result{ppm, pilotDB, seconds, residual};
}

// The first poll on a station starts the meter; the next one sees `result`.
PilotCalibrationStep measure(PilotCalibrationState& state, double frequency, double ppm,
                             const PilotMeter::Result& result) {
    // The state must have no session on this frequency and no finished calibration, or this poll
    // would not answer start.
    PilotCalibrationStep first = pilotCalibrationStep(state, true, frequency, ppm, std::nullopt);
    EXPECT_EQ(first.meter, Meter::start);
    return pilotCalibrationStep(state, true, frequency, ppm, result);
}

TEST(PilotCalibration, AcceptedMeasurementsAddToTheCorrectionInForce) {
    struct Row {
        const char* name;
        double ppmInForce;
        double measuredPpm;
        std::optional<double> newPpm;
        double calibration;
    };
    // The measured error is what remains with the current correction applied, so the two add up:
    // 1.5 + 2.004 = 3.504, rounded to 3.5. An error of 0.2 leaves the receiver at 1.5, yet 1.5 is
    // still recorded as the calibration.
    const Row rows[] = {
        {"small_error_applied_rounded", 1.5, 2.004,  3.5,          3.5  },
        {"tiny_error_recorded_only",    1.5, 0.2,    std::nullopt, 1.5  },
        {"negative_error",              0.0, -1.236, -1.24,        -1.24},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PilotCalibrationState state;
        PilotCalibrationStep step =
            measure(state, 104'900'000.0, row.ppmInForce, measured(row.measuredPpm));
        EXPECT_EQ(step.newPpm, row.newPpm);
        ASSERT_TRUE(step.calibrationPpm.has_value());
        EXPECT_DOUBLE_EQ(*step.calibrationPpm, row.calibration);
        EXPECT_EQ(step.meter, Meter::stop);
        EXPECT_TRUE(state.calibratedThisRun);
        // Calibrated for the rest of the run: nothing more happens.
        PilotCalibrationStep later =
            pilotCalibrationStep(state, true, 104'900'000.0, row.ppmInForce, std::nullopt);
        EXPECT_EQ(later.meter, Meter::keep);
        EXPECT_FALSE(later.calibrationPpm);
    }
}

TEST(PilotCalibration, LargeErrorsNeedASecondStation) {
    PilotCalibrationState state;
    PilotCalibrationStep step = measure(state, 98'000'000.0, 0.0, measured(5.0));
    EXPECT_FALSE(step.newPpm);
    EXPECT_FALSE(step.calibrationPpm);
    EXPECT_EQ(step.meter, Meter::stop);
    // 98.0 MHz is not measured again.
    EXPECT_EQ(pilotCalibrationStep(state, true, 98'000'000.0, 0.0, std::nullopt).meter,
              Meter::keep);

    // Both outcomes start from copies of the same state, with 5.0 ppm waiting for confirmation. A
    // second station at 5.4 is 0.4 away and agrees, and its own value is used, not the mean.
    PilotCalibrationState agreeing = state;
    step = measure(agreeing, 101'000'000.0, 0.0, measured(5.4));
    EXPECT_EQ(step.newPpm, 5.4);
    EXPECT_EQ(step.calibrationPpm, 5.4);
    EXPECT_FALSE(agreeing.unconfirmed);

    PilotCalibrationState disagreeing = state;
    step = measure(disagreeing, 101'000'000.0, 0.0, measured(6.5));
    EXPECT_FALSE(step.newPpm);
    ASSERT_TRUE(disagreeing.unconfirmed.has_value());
    // 6.5 is 1.5 away from 5.0, so it replaces the waiting value and its station becomes the one
    // to skip.
    EXPECT_EQ(disagreeing.unconfirmed->ppm, 6.5);
    EXPECT_EQ(disagreeing.skipOn, 101'000'000.0);
}

TEST(PilotCalibration, PoorOrEarlyMeasurementsChangeNothing) {
    struct Row {
        const char* name;
        PilotMeter::Result result;
        Meter meter;
    };
    // Each row spoils one value and leaves the others acceptable. A poor result keeps the meter
    // running, since more signal may improve it, but after 40 s the meter starts afresh.
    const Row rows[] = {
        {"too_early",   measured(2.0,    14.9),       Meter::keep},
        {"implausible", measured(150.0), Meter::keep},
        {"weak_pilot", measured(2.0,            15.0,       15.0),            Meter::keep},
        {"noisy_phase", measured(2.0,    15.0,        20.0,0.6), Meter::keep},
        {"poor_for_40_s_starts_over",  measured(150.0,                 40.0),  Meter::start       },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PilotCalibrationState state;
        PilotCalibrationStep step = measure(state, 104'900'000.0, 0.0, row.result);
        EXPECT_FALSE(step.newPpm);
        EXPECT_FALSE(step.calibrationPpm);
        EXPECT_EQ(step.meter, row.meter);
        EXPECT_FALSE(state.calibratedThisRun);
    }
}

TEST(PilotCalibration, LeavingWideFmEndsTheMeasurementAndAnotherStationRestartsIt) {
    PilotCalibrationState state;
    pilotCalibrationStep(state, true, 104'900'000.0, 0.0, std::nullopt);
    // Retuning needs no stop in between: the session moves to the new frequency and the meter
    // restarts, so samples of two stations never mix.
    EXPECT_EQ(pilotCalibrationStep(state, true, 99'000'000.0, 0.0, std::nullopt).meter,
              Meter::start);
    EXPECT_EQ(state.session->frequency, 99'000'000.0);
    EXPECT_EQ(pilotCalibrationStep(state, false, 99'000'000.0, 0.0, std::nullopt).meter,
              Meter::stop);
    EXPECT_FALSE(state.session);
}

}  // namespace
