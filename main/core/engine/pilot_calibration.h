// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "core/signal/pilot_meter.h"

// The clock-calibration decisions taken on each poll while listening, as a pure step over the
// engine's calibration state, so the thresholds can be checked without a receiver.
//
// A measurement runs on one wide-FM station at a time. After 15 s of pilot a measurement that is
// strong (pilot above 15 dB), clean (residual below 0.6 rad) and plausible (below 100 ppm) is
// accepted; the measured error is relative to the correction in force when it began, so the new
// correction adds the two. Errors above 3 ppm must be confirmed within 1 ppm on another station;
// errors below 0.3 ppm are recorded but change nothing. A poor measurement starts over after 40 s.
struct PilotCalibrationState {
    struct Session {
        double frequency = 0;   // Hz, the station being measured
        double ppmAtStart = 0;  // the correction in force when the measurement began
    };
    struct Unconfirmed {
        double ppm = 0;        // a large total correction waiting for a second station
        double frequency = 0;  // Hz, where it was measured
    };
    std::optional<Session> session;
    bool calibratedThisRun = false;
    std::optional<double> skipOn;  // Hz: a station not to be measured again
    std::optional<Unconfirmed> unconfirmed;
};

struct PilotCalibrationStep {
    enum class Meter { keep, start, stop };
    Meter meter = Meter::keep;             // what to do with the worker's pilot meter
    bool report = false;                   // a decision was taken on this result (debug print)
    std::optional<double> newPpm;          // the correction to apply
    std::optional<double> calibrationPpm;  // a calibration was accepted with this value
};

// One poll's step. `result` is the meter's current result (none before it has one).
PilotCalibrationStep pilotCalibrationStep(PilotCalibrationState& state, bool wideFm,
                                          double frequency, double ppm,
                                          const std::optional<PilotMeter::Result>& result);
