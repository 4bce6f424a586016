// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "ui/station/remote_frequency_rules.h"

class RemoteListener;

// The station's spectrum over a 70 dB window and its waterfall below, the listened channel
// shaded, the capture's edge and centre frequencies along the top and, under the pointer, the
// frequency a click would tune to (snapped to the mode's step). Redraws follow the listener's
// spectra, at most 20 times a second.
class RemoteScope : public QWidget {
    Q_OBJECT

public:
    explicit RemoteScope(RemoteListener* listener, QWidget* parent = nullptr);

    std::optional<double> hover() const { return m_hover; }
    ScopeSpan span() const;
    // The frequency a click at x asks for.
    double frequencyAt(double x) const;
    // Repaints asked for and repaints scheduled (tests, benchmarks).
    int scheduledRepaints() const { return m_repaints; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kMinRepaintMs = 50;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void scheduleRepaint();
    // Brings the device-pixel copy of the waterfall up to the listener's revision.
    void updateWaterfall(const QSize& deviceSize, qreal dpr);
    void paintSpectrum(QPainter& p, const QRectF& area) const;

    QPointer<RemoteListener> m_listener;
    std::optional<double> m_hover;
    QImage m_waterfall;  // the waterfall at device pixels, newest row on top
    int m_waterfallRevision = -1;
    double m_rowCarry = 0;  // device rows owed to the scroll, below one
    QTimer m_throttle;
    bool m_pending = false;
    int m_repaints = 0;
};
