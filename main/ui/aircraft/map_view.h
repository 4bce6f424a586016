// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <optional>
#include <vector>

#include <QPixmap>
#include <QWidget>

#include "ui/aircraft/map_layers.h"
#include "ui/aircraft/map_projection_rules.h"
#include "ui/aircraft/map_surface.h"

class QVariantAnimation;
class RoundIconButton;

// Our own offline map: the compiled-in base layer in Web Mercator, plane markers with labels,
// and trail lines. Drag pans, the wheel zooms about the pointer (a notch is √2), a double click
// zooms in, the + and − buttons and keys zoom about the centre, arrow keys pan an eighth of the
// view and 0 asks for Show all. North is always up.
//
// Each plane's label stands beside it where it is clear of the other labels and planes, of the
// map's controls and of its edges (right of the plane as a rule); a label with no clear place is
// left out, except the selected plane's.
//
// The base map and the trails are drawn from cached layers (MapLayers); label pixmaps are kept
// per marker until the label changes. A marker that moves or changes, and a trail that gains
// points, repaint only the part of the view they cover: the aircraft update four times a second,
// and each full repaint redrew and sent the whole map.
class MapView : public QWidget, public MapSurface {
    Q_OBJECT

public:
    static constexpr double kMarkerSize = 26;
    static constexpr int kAnimationMs = 250;

    explicit MapView(QWidget* parent = nullptr);
    ~MapView() override;

    // Animated fits and centring; tests and benchmarks switch them off.
    static void setAnimationsEnabled(bool on);

    // MapSurface.
    void addMarker(uint32_t id, double latDeg, double lonDeg) override;
    void moveMarker(uint32_t id, double latDeg, double lonDeg) override;
    void styleMarker(uint32_t id, const MarkerLook& look) override;
    void removeMarker(uint32_t id) override;
    void setLine(uint32_t id, const std::vector<Aircraft::Coordinate>& points,
                 LineStyle style) override;
    void removeLine(uint32_t id) override;
    void centerOn(double latDeg, double lonDeg) override;
    void showRect(const mapgeo::WorldRect& rect, double inset) override;

    const mapgeo::Viewport& viewport() const { return m_view; }
    void setViewport(const mapgeo::Viewport& view);
    bool markerVisible(uint32_t id) const;
    // Areas of the view that labels keep clear of, besides the map's own controls (an overlay
    // laid over the map by its screen), in view points.
    void setLabelKeepOut(std::vector<QRectF> areas);
    // Where a marker's label is drawn now, in view points; none when it has no label or no
    // clear place.
    std::optional<QRectF> labelRect(uint32_t id);
    // The marker drawn at a point (the selected one and later ones on top), if any.
    std::optional<uint32_t> markerAt(QPointF pos) const;
    QPointF markerPosition(uint32_t id) const;
    size_t markerCount() const { return m_markers.size(); }

    void zoomBy(double factor);
    void zoomAbout(QPointF anchor, double factor);
    void panBy(QPointF delta);

    // Renders one frame into `painter`'s device, as paintEvent does (benchmarks).
    void renderFrame(QPainter& painter);
    // Drops the cached layers, as a zoom does (benchmarks).
    void invalidateLayers();

    QSize sizeHint() const override { return QSize(480, 320); }
    QSize minimumSizeHint() const override { return QSize(120, 120); }

Q_SIGNALS:
    void markerClicked(uint32_t id);
    void showAllRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Marker {
        mapgeo::WorldPoint at;
        MarkerLook look;
        QSizeF labelSize;  // points; empty without a label
        QPixmap label;     // cached at m_labelDpr
        quint64 order = 0;
        QPointF labelOffset;     // the label's top-left corner from the plane's centre
        bool labelShown = true;  // false while it has no clear place
    };
    // Places every label afresh when something moved, and repaints the labels that moved.
    void placeLabels();
    // The part of the view a marker's plane and label cover, with a pixel to spare for their
    // smooth placement.
    QRect markerBounds(const Marker& marker) const;
    void animateTo(const mapgeo::Viewport& target);
    void viewChanged();
    QPixmap labelPixmap(const QString& text, double dpr) const;
    void placeButtons();

    mapgeo::Viewport m_view;
    std::optional<std::pair<mapgeo::WorldRect, double>> m_pendingFit;
    std::map<uint32_t, Marker> m_markers;
    quint64 m_nextOrder = 0;

    std::vector<QRectF> m_keepOut;
    bool m_labelsDirty = true;

    MapLayers m_layers;
    double m_labelDpr = 0;

    QPointF m_pressPos;
    QPointF m_lastDrag;
    bool m_dragging = false;
    QVariantAnimation* m_animation = nullptr;
    RoundIconButton* m_zoomIn = nullptr;
    RoundIconButton* m_zoomOut = nullptr;
};
