// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QImage>
#include <QWidget>

#include "ui/listen/waterfall_ring.h"
#include "ui/listen/zoom_gestures.h"

class RadioEngine;

// The scrolling history of the visible span, newest row on top, with the passband over it. It
// draws from a display-width ring that takes one row per frame, repaints on each new row, tunes
// on a click and zooms with the gestures (except in a snapshot).
class WaterfallView : public QWidget {
    Q_OBJECT

public:
    WaterfallView(RadioEngine& radio, bool snapshotting, QWidget* parent = nullptr);
    const WaterfallRing& ring() const { return m_ring; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    RadioEngine& m_radio;
    std::optional<ZoomGestures> m_gestures;
    WaterfallRing m_ring;
    // The ring's rows in display order at the view's device height: building it is one row copy
    // per device row, and drawing it unscaled is a plain copy (Qt's scaled blit cost twice both).
    QImage m_display;
};
