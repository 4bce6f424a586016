// SPDX-License-Identifier: MIT
#pragma once

#include <QVariantAnimation>
#include <QWidget>

#include "ui/design/indicator_rules.h"

// A row of small bars showing a signal-to-noise ratio: 40 dB lights every bar, the lit bars are
// teal, then amber, then red towards the top. A change of the lit count fades in over 0.15 s
// (instant while RecordingDot animations are off).
class SignalMeter : public QWidget {
    Q_OBJECT

public:
    explicit SignalMeter(QWidget* parent = nullptr, int segments = kSignalMeterDefaultSegments);

    float snr() const { return m_snr; }
    // NaN lights nothing; levels beyond either end light none or all.
    void setSnr(float snrDb);
    int segments() const { return m_segments; }
    void setSegments(int segments);  // negative counts read as none
    int lit() const { return signalMeterLit(m_snr, m_segments); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void moveTo(int lit);

    float m_snr = 0;
    int m_segments;
    double m_shownLit = 0;  // animated towards lit()
    QVariantAnimation m_animation;
};
