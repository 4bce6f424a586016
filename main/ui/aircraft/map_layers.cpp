// SPDX-License-Identifier: MIT
#include "ui/aircraft/map_layers.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "ui/aircraft/map_base_layer.h"
#include "ui/aircraft/map_trail_rules.h"
#include "ui/design/icons.h"
#include "ui/design/theme.h"

namespace {

constexpr double kTrailAlpha = 0.55;
constexpr double kTrailWidth = 2;
constexpr double kSelectedTrailAlpha = 0.95;
constexpr double kSelectedTrailWidth = 3;

// The unselected trails are stroked as separate segments with square caps: such a pen takes the
// raster engine's direct line rasteriser instead of building a stroke outline with joins, and the
// square ends close each joint like a mitre. The layer is opaque, so the overlap at each joint
// does not show. Measured on a rebuild after a zoom step (200 trails of 400 points at 760 x 640,
// base map included, CPU on a busy machine), together with the simplification to a quarter
// device pixel: 29.8 → 12.5 ms at DPR 1, 78.4 → 36.0 ms at DPR 2.
QPen layerPen(const Theme& theme, double dpr) {
    return QPen(theme.blue, kTrailWidth * dpr, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

}  // namespace

std::optional<QRectF> MapLayers::setLine(uint32_t id,
                                         const std::vector<Aircraft::Coordinate>& points,
                                         LineStyle style, const mapgeo::Viewport& view,
                                         const Theme& theme) {
    auto it = m_lines.find(id);
    // A trail that only gained points (same style, old points unchanged) projects and draws just
    // its new points; anything else is projected afresh and redraws the layer.
    const bool grew = it != m_lines.end() && it->second.style == style && !style.highlighted
                      && it->second.coords.size() >= 2 && it->second.coords.size() < points.size()
                      && it->second.coords.front() == points.front()
                      && it->second.coords.back() == points[it->second.coords.size() - 1];
    const bool wasInLayer = it != m_lines.end() && !it->second.style.highlighted;
    const size_t from = grew ? it->second.points.size() - 1 : 0;
    Line& line = m_lines[id];
    if (!grew) {
        line.points.clear();
    }
    line.points.reserve(points.size());
    for (size_t i = line.points.size(); i < points.size(); ++i) {
        line.points.push_back(mapgeo::project(points[i].lat, points[i].lon));
    }
    line.breaks.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        line.breaks[i] = points[i].breakBefore;
    }
    line.coords = points;
    line.style = style;
    if (style.highlighted) {
        // The selected trail is drawn live over the layer; it leaves the layer if it was there.
        if (wasInLayer) {
            m_trailsValid = false;
        }
        return std::nullopt;
    }
    if (!grew || !m_trailsValid) {
        m_trailsValid = false;
        return std::nullopt;
    }
    strokeIntoLayer({&line}, from, view, theme);
    // The new segments lie within the box of their points, widened by the pen's square caps
    // and a device pixel of antialiasing.
    QPointF low = mapgeo::toView(view, line.points[from]);
    QPointF high = low;
    for (size_t i = from + 1; i < line.points.size(); ++i) {
        const QPointF p = mapgeo::toView(view, line.points[i]);
        low = QPointF(std::min(low.x(), p.x()), std::min(low.y(), p.y()));
        high = QPointF(std::max(high.x(), p.x()), std::max(high.y(), p.y()));
    }
    const double margin = kTrailWidth + 2;
    return QRectF(low, high).adjusted(-margin, -margin, margin, margin);
}

void MapLayers::removeLine(uint32_t id) {
    auto it = m_lines.find(id);
    if (it == m_lines.end()) {
        return;
    }
    if (!it->second.style.highlighted) {
        m_trailsValid = false;
    }
    m_lines.erase(it);
}

void MapLayers::viewChanged() {
    m_baseValid = false;
    m_trailsValid = false;
}

void MapLayers::themeChanged() {
    m_themeDirty = true;
}

void MapLayers::strokeIntoLayer(const std::vector<const Line*>& lines, size_t from,
                                const mapgeo::Viewport& view, const Theme& theme) {
    std::vector<QLineF> segments;
    for (const Line* line : lines) {
        for (const auto& [begin, end] : maptrail::pieces(line->breaks, from)) {
            maptrail::appendSegments(
                maptrail::simplified(line->points, std::max(begin, from), end, view, m_dpr),
                segments);
        }
    }
    if (segments.empty()) {
        return;
    }
    QPainter p(&m_trails);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(layerPen(theme, m_dpr));
    p.drawLines(segments.data(), static_cast<int>(segments.size()));
}

void MapLayers::ensure(QSize size, double dpr, const mapgeo::Viewport& view, const Theme& theme) {
    const QSize device(static_cast<int>(std::ceil(size.width() * dpr)),
                       static_cast<int>(std::ceil(size.height() * dpr)));
    if (m_base.size() != device || m_dpr != dpr || m_dark != theme.isDark || m_themeDirty) {
        m_themeDirty = false;
        m_base = QImage(device, QImage::Format_RGB32);
        m_trails = QImage(device, QImage::Format_ARGB32_Premultiplied);
        m_baseValid = false;
        m_trailsValid = false;
        m_dpr = dpr;
        m_dark = theme.isDark;
        m_planes.clear();
    }
    if (!m_baseValid) {
        mapbase::paint(m_base, dpr, view, mapbase::shared(), theme);
        m_baseValid = true;
    }
    if (!m_trailsValid) {
        m_trails.fill(Qt::transparent);
        std::vector<const Line*> lines;
        lines.reserve(m_lines.size());
        for (const auto& [id, line] : m_lines) {
            if (!line.style.highlighted) {
                lines.push_back(&line);
            }
        }
        strokeIntoLayer(lines, 0, view, theme);
        m_trailsValid = true;
    }
}

void MapLayers::paint(QPainter& painter, QSize size, double dpr, const mapgeo::Viewport& view,
                      const Theme& theme) {
    ensure(size, dpr, view, theme);
    // The layers are in device pixels: drawn 1:1 they are plain blits, not scaled draws.
    painter.save();
    painter.scale(1 / dpr, 1 / dpr);
    painter.drawImage(QPointF(0, 0), m_base);
    painter.setOpacity(kTrailAlpha);
    painter.drawImage(QPointF(0, 0), m_trails);
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The selected trail is translucent, so it is one polyline: separate segments would darken
    // where they overlap.
    painter.setPen(QPen(withOpacity(theme.blue, kSelectedTrailAlpha), kSelectedTrailWidth * dpr,
                        Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    for (const auto& [id, line] : m_lines) {
        if (line.style.highlighted) {
            for (const auto& [begin, end] : maptrail::pieces(line.breaks)) {
                const std::vector<QPointF> poly =
                    maptrail::simplified(line.points, begin, end, view, dpr);
                if (poly.size() > 1) {
                    painter.drawPolyline(poly.data(), static_cast<int>(poly.size()));
                }
            }
        }
    }
    painter.restore();
}

const QPixmap& MapLayers::plane(bool selected, double trackDeg, double dpr, const Theme& theme) {
    if (m_planes.empty()) {
        m_planes.resize(2 * kTurnSteps);
    }
    const double track = std::isfinite(trackDeg) ? trackDeg : 0.0;
    const int step = static_cast<int>(std::lround(std::fmod(std::fmod(track, 360.0) + 360.0, 360.0)
                                                  / (360.0 / kTurnSteps)))
                     % kTurnSteps;
    QPixmap& slot = m_planes[static_cast<size_t>((selected ? kTurnSteps : 0) + step)];
    if (slot.isNull()) {
        const QPixmap glyph = Icons::pixmap(u"airplane", selected ? theme.amber : theme.teal,
                                            iconBox(17), dpr, IconWeight::Bold);
        slot = QPixmap(glyph.size());
        slot.setDevicePixelRatio(dpr);
        slot.fill(Qt::transparent);
        QPainter p(&slot);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const double side = glyph.width() / dpr;
        p.translate(side / 2, side / 2);
        // The symbol points east: turn it to the track, clockwise from north.
        p.rotate(step * (360.0 / kTurnSteps) - 90.0);
        p.drawPixmap(QPointF(-side / 2, -side / 2), glyph);
    }
    return slot;
}
