// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QWidget>

#include "ui/design/indicator_rules.h"

// The "something is live" dot of the activity rows: a 7 pt dot in `color` over a halo that grows
// and fades every 1.4 s while the dot is on screen, on the frames of the shared PulseClock. A new
// dot starts a new pulse. Follows
// RecordingDot::setAnimationsEnabled (and SONDRELIX_SNAPSHOT): with animations off the halo
// rests behind the dot, so grabs come out the same every time.
class LiveDot : public QWidget {
    Q_OBJECT

public:
    explicit LiveDot(const QColor& color, QWidget* parent = nullptr);
    ~LiveDot() override;

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    // The halo drawn now.
    LiveDotHalo halo() const;
    bool isPulsing() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool animating() const;

    QColor m_color;
    QElapsedTimer m_clock;
};
