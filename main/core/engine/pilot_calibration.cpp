// SPDX-License-Identifier: MIT
#include "core/engine/pilot_calibration.h"

#include <cmath>

namespace {
constexpr double kDecisionS = 15.0;
constexpr double kMinPilotDb = 15.0;
constexpr double kMaxResidual = 0.6;
constexpr double kMaxPpm = 100.0;
constexpr double kConfirmAbovePpm = 3.0;
constexpr double kAgreePpm = 1.0;
constexpr double kMinChangePpm = 0.3;
constexpr double kRestartS = 40.0;
}  // namespace

// Called once per poll: `state` carries the measurement between calls, and the caller carries out
// the returned `meter` action. `ppm` is read only when a session begins.
PilotCalibrationStep pilotCalibrationStep(PilotCalibrationState& state, bool wideFm,
                                          double frequency, double ppm,
                                          const std::optional<PilotMeter::Result>& result) {
    using Meter = PilotCalibrationStep::Meter;
    PilotCalibrationStep step;
    bool eligible =
        wideFm && !state.calibratedThisRun && (!state.skipOn || *state.skipOn != frequency);
    if (!eligible) {
        if (state.session) {
            step.meter = Meter::stop;
            state.session.reset();
        }
        return step;
    }
    // A retune replaces the session, and a `result` passed in on this poll is ignored because it
    // predates the new session.
    if (!state.session || state.session->frequency != frequency) {
        step.meter = Meter::start;
        state.session = PilotCalibrationState::Session{frequency, ppm};
        return step;
    }
    // Written as a negated `>=` so that a NaN duration also waits.
    if (!result || !(result->seconds >= kDecisionS)) {
        return step;
    }
    step.report = true;
    bool good = result->pilotDB > kMinPilotDb && result->residual < kMaxResidual
                && std::abs(result->ppm) < kMaxPpm;
    if (!good) {
        // Between 15 and 40 s a poor measurement keeps running and may still turn good; a restart
        // keeps the session and its `ppmAtStart`.
        if (result->seconds >= kRestartS) {
            step.meter = Meter::start;
        }
        return step;
    }
    // Rounded to 0.01 ppm: 4.236 measured on top of 1.5 gives 5.74.
    double total = std::round((result->ppm + state.session->ppmAtStart) * 100.0) / 100.0;
    if (std::abs(result->ppm) > kConfirmAbovePpm) {
        // Totals are compared, not raw errors, so the two stations may be measured under different
        // corrections: 5.74 and 5.10 agree.
        if (state.unconfirmed && state.unconfirmed->frequency != frequency
            && std::abs(state.unconfirmed->ppm - total) < kAgreePpm) {
            state.unconfirmed.reset();
        } else {
            state.unconfirmed = PilotCalibrationState::Unconfirmed{total, frequency};
            // Only one station is skipped at a time, so an earlier one becomes eligible again.
            state.skipOn = frequency;
            step.meter = Meter::stop;
            state.session.reset();
            return step;
        }
    }
    double calibration = state.session->ppmAtStart;
    if (std::abs(result->ppm) >= kMinChangePpm) {
        step.newPpm = total;
        calibration = total;
    }
    step.calibrationPpm = calibration;
    // Blocks further sessions until the flag is cleared, as `listen()` does.
    state.calibratedThisRun = true;
    step.meter = Meter::stop;
    state.session.reset();
    return step;
}
