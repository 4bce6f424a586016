// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <QImage>
#include <QPixmap>
#include <QRectF>

#include "ui/aircraft/map_surface.h"

class QPainter;
struct Theme;

// What the aircraft map draws under its markers, kept cheap for hundreds of aircraft: the base
// map and the trails each live in an image of device pixels that is redrawn only when the view
// moves or zooms (the trails also when one is replaced or loses its oldest point). A trail that
// gains points draws only its new segments into the image. Trails are drawn opaque and the image
// is composited at one opacity, so crossings do not darken; the selected trail is drawn live on
// top. Also keeps the plane symbols, pre-turned, since they follow the same pixel ratio and theme.
class MapLayers {
public:
    // Stores an aircraft's trail (oldest point first). Returns the part of the view (in points)
    // whose look changed when that is known to be a part, or nothing when the whole view may
    // have changed.
    std::optional<QRectF> setLine(uint32_t id, const std::vector<Aircraft::Coordinate>& points,
                                  LineStyle style, const mapgeo::Viewport& view,
                                  const Theme& theme);
    void removeLine(uint32_t id);

    // The view moved or zoomed: both images are redrawn at the next paint.
    void viewChanged();
    // The appearance changed: images and symbols are made afresh at the next paint.
    void themeChanged();

    // Draws the layers for a view of `size` points onto `painter`, whose device has `dpr` device
    // pixels a point.
    void paint(QPainter& painter, QSize size, double dpr, const mapgeo::Viewport& view,
               const Theme& theme);

    // The plane symbol turned to `trackDeg` (in 5° steps), amber when selected, teal otherwise.
    // Drawn without a transform: 200 smooth rotations a frame would cost more than the rest of it.
    const QPixmap& plane(bool selected, double trackDeg, double dpr, const Theme& theme);

private:
    struct Line {
        std::vector<Aircraft::Coordinate> coords;
        std::vector<mapgeo::WorldPoint> points;
        std::vector<bool> breaks;  // a new piece of the trail starts at the point
        LineStyle style;
    };

    void ensure(QSize size, double dpr, const mapgeo::Viewport& view, const Theme& theme);
    // Strokes the unselected trails' points from `from` on into the trail image.
    void strokeIntoLayer(const std::vector<const Line*>& lines, size_t from,
                         const mapgeo::Viewport& view, const Theme& theme);

    static constexpr int kTurnSteps = 72;

    std::map<uint32_t, Line> m_lines;
    QImage m_base;
    QImage m_trails;
    bool m_baseValid = false;
    bool m_trailsValid = false;
    double m_dpr = 0;
    bool m_dark = false;
    bool m_themeDirty = false;
    std::vector<QPixmap> m_planes;  // [selected * kTurnSteps + step]
};
