// SPDX-License-Identifier: MIT
#include "ui/design/indicator_rules.h"

#include <algorithm>
#include <cmath>

#include <QEasingCurve>
#include <QPointF>

namespace {

// The usual ease-out timing curve, a cubic Bézier through (0.58, 1).
const QEasingCurve& easeOut() {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve;
}

}  // namespace

LiveDotHalo liveDotHalo(double elapsedMs) {
    if (!std::isfinite(elapsedMs) || elapsedMs < 0) {
        return kLiveDotRestingHalo;
    }
    const double phase = std::fmod(elapsedMs, kLiveDotPeriodMs) / kLiveDotPeriodMs;
    // Keeps the curve's result in range, so neither value below can overshoot.
    const double eased = std::clamp(easeOut().valueForProgress(phase), 0.0, 1.0);
    // Over one period the first value grows from 0.4 towards 1 while the second falls from 1
    // towards 0, then both start over.
    return {0.4 + 0.6 * eased, 1.0 - eased};
}

int signalMeterLit(float snrDb, int segments) {
    if (segments <= 0 || std::isnan(snrDb)) {
        return 0;
    }
    const double level = double(snrDb) / kSignalMeterFullScaleDb * segments;
    // The cast cuts fractions, so a segment lights only once fully reached: a level of 2.5 lights
    // 2. Infinite readings end at the limits.
    return int(std::clamp(level, 0.0, double(segments)));
}

MeterZone signalMeterZone(int index, int segments) {
    if (segments <= 0) {
        return MeterZone::teal;
    }
    // With 10 segments, indexes 0 to 4 are teal, 5 to 7 amber, 8 and 9 red.
    const double position = double(index) / segments;
    if (position < 0.5) {
        return MeterZone::teal;
    }
    return position < 0.8 ? MeterZone::amber : MeterZone::red;
}

double signalMeterWidth(int segments) {
    if (segments <= 0) {
        return 0;
    }
    return segments * kSignalMeterBarWidth + (segments - 1) * kSignalMeterBarSpacing;
}
