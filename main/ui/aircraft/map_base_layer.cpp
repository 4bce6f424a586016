// SPDX-License-Identifier: MIT
#include "ui/aircraft/map_base_layer.h"

#include <cmath>

#include <QLoggingCategory>
#include <QPainter>

#include "ui/design/theme.h"

// Paints the map's background into an image: water, then the graticule, then borders, and
// coastlines and lakes on top. The line data is linked into the program and unpacked on first use
// into one shared map. Painting works in map points, finds which repeats of the world the view
// touches, and scales to device pixels. Each line is cut into the pieces that may be visible
// before it is drawn.
extern const unsigned char kBaseMapData[];
extern const std::size_t kBaseMapSize;

namespace mapbase {

namespace {

Q_LOGGING_CATEGORY(lcMap, "sondrelix.map")

QColor waterColor(const Theme& theme) {
    return theme.isDark ? QColor(0x17, 0x1f, 0x2a) : QColor(0xdc, 0xe8, 0xf1);
}

QColor lineColor(const Theme& theme, basemap::Kind kind) {
    switch (kind) {
        case basemap::Kind::border:
            return withOpacity(theme.textPrimary, theme.isDark ? 0.22 : 0.18);
        case basemap::Kind::lake:
            return withOpacity(theme.blue, 0.55);
        default:
            return withOpacity(theme.textPrimary, theme.isDark ? 0.55 : 0.5);
    }
}

// Which sides of the image (with a small margin) a point lies beyond: left, right, above, below.
int outcode(QPointF q, double w, double h) {
    // One bit stands for each side, so a point beyond the top left corner gives 1 + 4 = 5. Two
    // points with a common bit lie beyond the same side.
    constexpr double kMargin = 4;
    return (q.x() < -kMargin ? 1 : 0) | (q.x() > w + kMargin ? 2 : 0) | (q.y() < -kMargin ? 4 : 0)
           | (q.y() > h + kMargin ? 8 : 0);
}

}  // namespace

const basemap::BaseMap& shared() {
    // A function-local static: the data is unpacked at the first call, and C++ guarantees a single
    // initialization even with several threads.
    static const basemap::BaseMap map = [] {
        QString error;
        // fromRawData does not copy: the byte array points into the linked data, which lives as
        // long as the program.
        const QByteArray bytes = QByteArray::fromRawData(
            reinterpret_cast<const char*>(kBaseMapData), static_cast<qsizetype>(kBaseMapSize));
        std::optional<basemap::BaseMap> unpacked = basemap::unpack(bytes, &error);
        if (!unpacked) {
            qCWarning(lcMap) << "base map not loaded:" << error;
            // The empty map is kept like a good one, so a failure is logged once and paint then
            // draws just water and graticule.
            return basemap::BaseMap{};
        }
        return std::move(*unpacked);
    }();
    return map;
}

double graticuleStep(const mapgeo::Viewport& view) {
    const double degreesAcross = view.size.width() / view.scale / mapgeo::kWorldSize * 360.0;
    for (double step : {0.1, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0}) {
        // Picks the finest step that splits the view into at most eight parts: 40 degrees across
        // gives 5, as 40 / 5 = 8, while 41 degrees needs 10.
        if (degreesAcross / step <= 8) {
            return step;
        }
    }
    // Reached above 240 degrees across, where even the coarsest step gives more than eight parts.
    return 30.0;
}

void paint(QImage& image, double dpr, const mapgeo::Viewport& view, const basemap::BaseMap& map,
           const Theme& theme) {
    image.fill(waterColor(theme));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const double s = view.scale * dpr;  // device pixels per map point
    const double w = image.width();
    const double h = image.height();
    // Left edge of the view in map points; the world repeats every kWorldSize east and west.
    const double left = view.center.x - view.size.width() / 2 / view.scale;
    const double top = view.center.y - view.size.height() / 2 / view.scale;
    // Image width and s are both in device pixels, so their quotient is in map points, like left.
    const double right = left + w / s;
    const double bottom = top + h / s;
    // Needs floor, not truncation: a view from -0.2 to 0.5 world widths touches copies -1 and 0,
    // and truncating would lose the western one.
    const auto firstCopy = static_cast<long>(std::floor(left / mapgeo::kWorldSize));
    const auto lastCopy = static_cast<long>(std::floor(right / mapgeo::kWorldSize));

    // Graticule.
    const double step = graticuleStep(view);
    p.setPen(QPen(withOpacity(theme.textPrimary, 0.07), dpr));
    // The small excess over 80 allows for rounding in the repeated additions, which could
    // otherwise drop the last parallel.
    for (double lat = -80; lat <= 80.0001; lat += step) {
        const double y = (mapgeo::project(lat, 0).y - top) * s;
        if (y >= 0 && y <= h) {
            p.drawLine(QPointF(0, y), QPointF(w, y));
        }
    }
    const double lonStep = step / 360.0 * mapgeo::kWorldSize;
    // Starts at the multiple of the step at or left of the edge, so meridians stay put on the map
    // while the view moves.
    for (double x = std::floor(left / lonStep) * lonStep; x <= right; x += lonStep) {
        const double vx = (x - left) * s;
        p.drawLine(QPointF(vx, 0), QPointF(vx, h));
    }

    QVector<QPointF> poly;
    for (int pass = 0; pass < 2; ++pass) {
        // Borders first and thinner, then the coastlines, islands and lakes over them.
        const bool borders = pass == 0;
        for (const basemap::Line& line : map.lines) {
            if ((line.kind == basemap::Kind::border) != borders) {
                continue;
            }
            p.setPen(QPen(lineColor(theme, line.kind), (borders ? 0.6 : 1.0) * dpr, Qt::SolidLine,
                          Qt::RoundCap, Qt::RoundJoin));
            for (long copy = firstCopy; copy <= lastCopy; ++copy) {
                const double dx = static_cast<double>(copy) * mapgeo::kWorldSize;
                // Skips a copy whose bounds miss the view. Only x is shifted, since the world does
                // not repeat north and south.
                if (line.bounds.x1 + dx < left || line.bounds.x0 + dx > right
                    || line.bounds.y1 < top || line.bounds.y0 > bottom) {
                    continue;
                }
                poly.clear();
                auto flush = [&] {
                    // A single point makes no line and is dropped.
                    if (poly.size() > 1) {
                        p.drawPolyline(poly.constData(), static_cast<int>(poly.size()));
                    }
                    poly.clear();
                };
                bool havePrev = false;
                QPointF prev;
                int prevCode = 0;
                double lastX = 0;
                for (uint32_t i = 0; i < line.count; ++i) {
                    const mapgeo::WorldPoint& wp = map.points[line.first + i];
                    const QPointF q((wp.x + dx - left) * s, (wp.y - top) * s);
                    const int code = outcode(q, w, h);
                    // A jump across the date line ends the piece.
                    if (havePrev && std::fabs(wp.x - lastX) > mapgeo::kWorldSize / 2) {
                        flush();
                        // The point after the jump starts a new piece; joined to the last one, it
                        // would draw a stroke across the whole world.
                        havePrev = false;
                    }
                    if (havePrev) {
                        // Only a shared side proves the segment invisible. Codes 1 and 2, left and
                        // right, share no bit, and such a segment may cross the view.
                        if ((code & prevCode) != 0) {
                            flush();  // the segment lies wholly beyond one edge
                        } else {
                            if (poly.isEmpty()) {
                                // After a flush the piece restarts from the previous point, even
                                // one outside the image, so the line runs in from the edge.
                                poly.append(prev);
                            }
                            const QPointF& back = poly.back();
                            // Thins out points under one device pixel from the last one kept.
                            // Measuring from that point, not the previous one, lets small steps
                            // add up until one is drawn; the line's final point is not thinned
                            // out.
                            const bool near =
                                std::fabs(q.x() - back.x()) < 1 && std::fabs(q.y() - back.y()) < 1;
                            if (!near || i + 1 == line.count) {
                                poly.append(q);
                            }
                        }
                    }
                    // Updated for thinned-out points too, so the side test looks at the line's
                    // real segments.
                    prev = q;
                    prevCode = code;
                    havePrev = true;
                    lastX = wp.x;
                }
                // Draws the piece still open at the line's end.
                flush();
            }
        }
    }
}

}  // namespace mapbase
