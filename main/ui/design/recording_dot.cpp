// SPDX-License-Identifier: MIT
#include "ui/design/recording_dot.h"

#include <QPainter>

#include "ui/design/design_geometry.h"
#include "ui/design/pulse_clock.h"
#include "ui/design/scroll.h"
#include "ui/design/theme.h"

namespace {
// Paints a dot whose opacity follows the time since it was first shown. Showing it registers the
// widget with the shared pulse clock, hiding or destroying it takes it off again, and each paint
// works out the opacity afresh. The flag below is common to all dots.
bool g_animations = true;
}

RecordingDot::RecordingDot(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
}

RecordingDot::~RecordingDot() {
    PulseClock::forget(this);
}

void RecordingDot::setAnimationsEnabled(bool enabled) {
    g_animations = enabled;
}

bool RecordingDot::animationsEnabled() {
    return g_animations;
}

double RecordingDot::opacity() const {
    if (!g_animations || snapshotLayoutRequested()) {
        return 1.0;
    }
    return m_clock.isValid() ? recordingDotOpacity(double(m_clock.elapsed()))
                             : kRecordingDotLowOpacity;
}

QSize RecordingDot::sizeHint() const {
    return QSize(int(kRecordingDotSize), int(kRecordingDotSize));
}

void RecordingDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(themeFor(this).red, opacity()));
    p.drawEllipse(QRectF(0, 0, kRecordingDotSize, kRecordingDotSize));
}

void RecordingDot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The timer starts on the first show and keeps running while hidden, so a dot shown again
    // takes up the pulse at the elapsed time instead of restarting it.
    if (!m_clock.isValid()) {
        m_clock.start();
    }
    if (g_animations) {
        PulseClock::shared().add(this);
    }
}

void RecordingDot::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    PulseClock::forget(this);
}
