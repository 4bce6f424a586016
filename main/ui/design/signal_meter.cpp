// SPDX-License-Identifier: MIT
#include "ui/design/signal_meter.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "ui/design/recording_dot.h"
#include "ui/design/scroll.h"
#include "ui/design/theme.h"

namespace {

// Draws a row of bars whose lit part follows a signal level. A new level is reduced to a whole
// count of lit bars, and only a change of that count moves the shown count, at once or through the
// animation. Painting reads the shown count, which may lie between two whole numbers, so a bar can
// be partly lit.
QColor zoneColor(const Theme& t, MeterZone zone) {
    switch (zone) {
        case MeterZone::teal:
            return t.teal;
        case MeterZone::amber:
            return t.amber;
        case MeterZone::red:
            return t.red;
    }
    return t.teal;
}

QColor mix(const QColor& from, const QColor& to, double f) {
    auto lerp = [f](double a, double b) { return a + (b - a) * f; };
    return QColor::fromRgbF(
        float(lerp(from.redF(), to.redF())), float(lerp(from.greenF(), to.greenF())),
        float(lerp(from.blueF(), to.blueF())), float(lerp(from.alphaF(), to.alphaF())));
}

}  // namespace

SignalMeter::SignalMeter(QWidget* parent, int segments)
    : QWidget(parent), m_segments(std::max(segments, 0)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_animation.setDuration(kSignalMeterAnimationMs);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_shownLit = v.toDouble();
        update();
    });
}

void SignalMeter::setSnr(float snrDb) {
    const int before = lit();
    m_snr = snrDb;
    // Levels that light the same number of bars cause neither an animation nor a repaint.
    if (lit() != before) {
        moveTo(lit());
    }
}

void SignalMeter::setSegments(int segments) {
    segments = std::max(segments, 0);
    if (segments == m_segments) {
        return;
    }
    m_segments = segments;
    m_animation.stop();
    // The old animation ran towards a count out of the old number of bars, so it is stopped and
    // the new count is shown without a fade.
    m_shownLit = lit();
    updateGeometry();
    update();
}

void SignalMeter::moveTo(int target) {
    m_animation.stop();
    if (!RecordingDot::animationsEnabled() || snapshotLayoutRequested() || !isVisible()) {
        m_shownLit = target;
        update();
        return;
    }
    // Starts from what is on screen, not from the last target, so a change in mid-fade continues
    // without a jump.
    m_animation.setStartValue(m_shownLit);
    m_animation.setEndValue(double(target));
    m_animation.start();
}

QSize SignalMeter::sizeHint() const {
    return QSize(int(std::ceil(signalMeterWidth(m_segments))), int(kSignalMeterBarHeight));
}

void SignalMeter::paintEvent(QPaintEvent*) {
    const Theme& t = themeFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor off = withOpacity(t.textPrimary, 0.07);
    const double top = (height() - kSignalMeterBarHeight) / 2;
    for (int i = 0; i < m_segments; ++i) {
        // Each bar takes its own share of the shown count: at 2.3, bars 0 and 1 get 1, bar 2 gets
        // 0.3 and bar 3, at -0.7, is clamped to 0.
        const double on = std::clamp(m_shownLit - i, 0.0, 1.0);
        const QColor fill =
            on <= 0 ? off : mix(off, zoneColor(t, signalMeterZone(i, m_segments)), on);
        const QRectF bar(i * (kSignalMeterBarWidth + kSignalMeterBarSpacing), top,
                         kSignalMeterBarWidth, kSignalMeterBarHeight);
        p.setBrush(fill);
        p.drawRoundedRect(bar, kSignalMeterBarRadius, kSignalMeterBarRadius);
    }
}
