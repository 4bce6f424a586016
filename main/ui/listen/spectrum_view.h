// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include <QImage>
#include <QWidget>

#include "ui/listen/spectrum_rules.h"
#include "ui/listen/trace_raster.h"
#include "ui/listen/zoom_gestures.h"

class QHBoxLayout;
class RadioEngine;
class ZoomControl;

// The live spectrum: grid, glowing trace, passband, spur dots, the hover readout and, unless it
// is rendered into a snapshot, the corner controls and the zoom gestures. A click tunes. It
// repaints on the engine's spectrum frames only. It paints the scope's ground itself, so each
// frame is one opaque image and nothing under it is painted again.
class SpectrumView : public QWidget {
    Q_OBJECT

public:
    SpectrumView(RadioEngine& radio, bool snapshotting, QWidget* parent = nullptr);
    // Puts a control in the corner row, before the zoom control.
    void addCornerControl(QWidget* control);
    ZoomControl* zoomControl() const { return m_zoom; }
    std::optional<double> hoverX() const { return m_hoverX; }
    // The level window drawn last (a NaN noise floor keeps it).
    spectrum_rules::LevelWindow levelWindow() const { return m_window; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct GridKey {
        QSize size;
        qreal dpr = 0;
        double start = 0;
        double span = 0;
        spectrum_rules::LevelWindow window;
        bool dark = false;
        bool operator==(const GridKey&) const = default;
    };
    // Makes the ground and grid when the key changed, and the trace's fill over them when they
    // or the fill's colours changed.
    void startFrame(const GridKey& key);
    void placeControls();
    void orderCornerTabs();

    RadioEngine& m_radio;
    bool m_snapshotting;
    std::optional<double> m_hoverX;
    spectrum_rules::LevelWindow m_window;
    std::optional<ZoomGestures> m_gestures;
    QWidget* m_controls = nullptr;
    QHBoxLayout* m_controlRow = nullptr;
    ZoomControl* m_zoom = nullptr;
    // Caches: ground and grid per size, span, levels, scale and theme; the frame is kept between
    // frames so it is not allocated per frame.
    GridKey m_gridKey;
    QImage m_grid;
    TraceRaster m_raster;
    QColor m_fillTop;
    QColor m_fillBottom;
    QImage m_frame;
    std::vector<float> m_ys;
};
