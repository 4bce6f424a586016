// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include "core/station/remote_listener_types.h"
#include "ui/station/remote_frequency_rules.h"
#include "ui/station/scope_raster_rules.h"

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
    // Brings the pictures up to date with the listener for painting at `dpr` and returns the
    // part of the scope that changed (what a throttled repaint asks for; benchmarks).
    QRegion prepareFrame(qreal dpr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kMinRepaintMs = 50;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The scope's layers in device pixels, rebuilt when the size, the pixel ratio or the theme
    // changes.
    struct Layout {
        QSize size;        // the whole scope
        int spectrum = 0;  // rows of the spectrum
        int divider = 0;   // rows of the divider under it
        qreal dpr = 0;
        QRgb scope = 0, stroke = 0, ink = 0, teal = 0, blue = 0;
        bool operator==(const Layout&) const = default;
    };
    // A piece of the rounded frame (the ground in the corners and the border), laid over the
    // content at `at`.
    struct FramePiece {
        QPoint at;
        QImage image;
    };

    // `whole`: something every layer shows moved (the frequency, the mode, the status).
    void scheduleRepaint(bool whole);
    void repaintNow();
    Layout layoutFor(qreal dpr) const;
    void rebuildLayers(const Layout& layout);
    // Redraws the spectrum when a new one came; what changed, in device pixels.
    QRegion updateSpectrum();
    // Brings the waterfall ring up to the listener's rows; whether it moved.
    bool updateWaterfall();
    // What a hover at x paints: its line and its readout.
    QRegion hoverRegion(double x) const;

    QPointer<RemoteListener> m_listener;
    std::optional<double> m_hover;
    Layout m_layout;
    std::vector<std::uint32_t> m_ground;  // one spectrum column: the background and its grid
    std::vector<std::uint32_t> m_filled;  // the same under the fill's gradient
    std::vector<FramePiece> m_frame;
    // The axis labels at device pixels, redrawn only when their texts or places change (shaping
    // three texts every frame cost about a tenth of the frame).
    struct AxisLayer {
        QString key;
        QPoint at;
        QImage image;
    };
    AxisLayer m_axis;
    QImage m_spectrum;  // device pixels
    bool m_spectrumStale = true;
    SpectrumRows m_spectrumRows;  // what the last frame left in each column of m_spectrum
    // The waterfall at device pixels as a ring: row m_ringTop is the newest. A new row is
    // written once and the image drawn in two pieces, so nothing is moved per frame.
    QImage m_ring;
    int m_ringTop = 0;
    // How far the ring follows the listener's picture.
    std::optional<RemoteWaterfallMark> m_waterfallRows;
    int m_sourceRows = 0;   // rows of the listener's whole picture
    double m_rowCarry = 0;  // device rows owed to the scroll, below one
    QTimer m_throttle;
    bool m_pending = false;
    bool m_wholePending = false;
    std::pair<double, double> m_capture{-1, -1};  // the capture's centre and rate last shown
    int m_repaints = 0;
};
