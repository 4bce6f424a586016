// SPDX-License-Identifier: MIT
#include "ui/aircraft/map_view.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWheelEvent>

#include "ui/aircraft/map_label_rules.h"
#include "ui/design/audit_text.h"
#include "ui/design/buttons.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"

namespace {

// Shared by all MapView instances and read when a move starts, so switching it off does not stop
// an animation already running.
bool gAnimations = true;

// How far the pointer must travel from the press, in view points, before the press counts as a
// drag and no longer as a click.
constexpr double kDragThreshold = 4;

const QFont& labelFont() {
    static const QFont f = designFont(10.5, QFont::DemiBold);
    return f;
}

QString paddedLabel(const QString& text) {
    // Measuring and drawing both go through this, so the spaces are part of the width the label
    // box is given.
    return QLatin1Char(' ') + text + QLatin1Char(' ');
}

// Sizes are rounded up to whole points. Empty text gives a default QSizeF, whose isEmpty() is
// true; the callers take that as "no label".
QSizeF labelSizeFor(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    const QFontMetricsF fm(labelFont());
    return {std::ceil(fm.horizontalAdvance(paddedLabel(text))) + 2, std::ceil(fm.height()) + 2};
}

// Where a marker's label sits against the marker's centre.
const QPointF kLabelOffset(MapView::kMarkerSize / 2, 5 - MapView::kMarkerSize / 2);

// The centre takes the short way round the world. From x = 0.9 to 0.1 of the world's width, dx is
// -0.8 and becomes +0.2, so halfway lies at 1.0; the caller wraps it by clamping. The scale moves
// by equal ratios, not equal steps: halfway from 1 to 4 is 2, which makes the zoom look even.
mapgeo::Viewport lerp(const mapgeo::Viewport& a, const mapgeo::Viewport& b, double t) {
    mapgeo::Viewport v = b;
    double dx = b.center.x - a.center.x;
    if (dx > mapgeo::kWorldSize / 2) {
        dx -= mapgeo::kWorldSize;
    } else if (dx < -mapgeo::kWorldSize / 2) {
        dx += mapgeo::kWorldSize;
    }
    v.center.x = a.center.x + dx * t;
    v.center.y = a.center.y + (b.center.y - a.center.y) * t;
    v.scale = std::exp(std::log(a.scale) + (std::log(b.scale) - std::log(a.scale)) * t);
    return v;
}

}  // namespace

void MapView::setAnimationsEnabled(bool on) {
    gAnimations = on;
}

MapView::MapView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Qt does not erase the background before a paint with this attribute, so the frame has to
    // cover the whole exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The size goes in before clamping because the scale limits depend on it.
    m_view.size = size();
    m_view = mapgeo::clamped(m_view);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    m_zoomIn = new RoundIconButton(QStringLiteral("plus"), std::nullopt, false,
                                   QStringLiteral("Zoom in"), this);
    m_zoomOut = new RoundIconButton(QStringLiteral("minus"), std::nullopt, false,
                                    QStringLiteral("Zoom out"), this);
    connect(m_zoomIn, &QAbstractButton::clicked, this, [this] { zoomBy(2.0); });
    connect(m_zoomOut, &QAbstractButton::clicked, this, [this] { zoomBy(0.5); });
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] {
        m_layers.themeChanged();
        update();
    });
}

MapView::~MapView() = default;

// ---- MapSurface ----

QRect MapView::markerBounds(const Marker& marker) const {
    // Computed from the current view, position and label placement. Anything that changes a marker
    // therefore invalidates these bounds before the change, to clear the old picture, and again
    // after it, to draw the new one. The extra point on each side takes in rounding and
    // antialiased edges.
    const QPointF at = mapgeo::toView(m_view, marker.at);
    // The plane symbol (about 21 pt) is drawn centred in the marker's square.
    QRectF box(at - QPointF(kMarkerSize / 2, kMarkerSize / 2), QSizeF(kMarkerSize, kMarkerSize));
    if (!marker.labelSize.isEmpty() && marker.labelShown) {
        box = box.united(QRectF(at + marker.labelOffset, marker.labelSize));
    }
    return box.adjusted(-1, -1, 1, 1).toAlignedRect();
}

void MapView::addMarker(uint32_t id, double latDeg, double lonDeg) {
    Marker& m = m_markers[id];
    // Order 0 marks an entry that operator[] has just created; it has no earlier picture to clear.
    if (m.order != 0) {
        update(markerBounds(m));  // an address added twice moves its marker
    }
    m.at = mapgeo::project(latDeg, lonDeg);
    // Adding an address again also gives it a new order, so it becomes the newest and is stacked
    // above the other unselected markers.
    m.order = ++m_nextOrder;
    m.labelOffset = kLabelOffset;
    m_labelsDirty = true;
    update(markerBounds(m));
}

void MapView::moveMarker(uint32_t id, double latDeg, double lonDeg) {
    if (auto it = m_markers.find(id); it != m_markers.end()) {
        update(markerBounds(it->second));
        it->second.at = mapgeo::project(latDeg, lonDeg);
        m_labelsDirty = true;
        update(markerBounds(it->second));
    }
}

void MapView::styleMarker(uint32_t id, const MarkerLook& look) {
    if (auto it = m_markers.find(id); it != m_markers.end()) {
        Marker& m = it->second;
        update(markerBounds(m));
        // The comparisons need the old look, so `m.look` is assigned after them. The size is
        // measured at once because bounds and placement use it, while the pixmap is left null and
        // rendered when next drawn. A change of track alone does not dirty the labels: placement
        // depends on position, label size and selection.
        if (m.look.label != look.label) {
            m.label = QPixmap();
            m.labelSize = labelSizeFor(look.label);
        }
        if (m.look.label != look.label || m.look.selected != look.selected) {
            m_labelsDirty = true;
        }
        m.look = look;
        update(markerBounds(m));
    }
}

void MapView::removeMarker(uint32_t id) {
    if (auto it = m_markers.find(id); it != m_markers.end()) {
        // The bounds have to be taken while the marker still exists. Its removal may free room for
        // other labels, hence the dirty flag.
        update(markerBounds(it->second));
        m_markers.erase(it);
        m_labelsDirty = true;
    }
}

void MapView::setLine(uint32_t id, const std::vector<Aircraft::Coordinate>& points,
                      LineStyle style) {
    // The layers return the area that changed, if they can name one; without it the whole widget
    // is repainted.
    if (const std::optional<QRectF> changed =
            m_layers.setLine(id, points, style, m_view, themeFor(this))) {
        update(changed->toAlignedRect());
    } else {
        update();
    }
}

void MapView::removeLine(uint32_t id) {
    m_layers.removeLine(id);
    update();
}

void MapView::centerOn(double latDeg, double lonDeg) {
    mapgeo::Viewport target = m_view;
    target.center = mapgeo::project(latDeg, lonDeg);
    // Clamping the target first makes the animation end at a view the limits allow.
    animateTo(mapgeo::clamped(target));
}

void MapView::showRect(const mapgeo::WorldRect& rect, double inset) {
    // A fit needs a real size, which a widget not yet laid out lacks. A later request replaces the
    // waiting one, and resizeEvent applies it.
    if (width() < 2 || height() < 2) {
        m_pendingFit = std::make_pair(rect, inset);  // applied at the first real size
        return;
    }
    animateTo(mapgeo::fitted(QSizeF(size()), rect, inset));
}

// ---- view ----

void MapView::setViewport(const mapgeo::Viewport& view) {
    // A running animation would overwrite the new view at its next step, so it is stopped first;
    // zoomAbout and panBy do the same.
    m_animation->stop();
    m_view = mapgeo::clamped(view);
    viewChanged();
}

void MapView::animateTo(const mapgeo::Viewport& target) {
    m_animation->stop();
    // A hidden widget jumps straight to the target, as there is nobody to show the movement to.
    if (!gAnimations || !isVisible()) {
        m_view = target;
        viewChanged();
        return;
    }
    // The start is whatever is on show now, so a move that interrupts another continues from the
    // point it had reached.
    const mapgeo::Viewport from = m_view;
    // The previous move's lambda holds its own start and target. Left connected, it would keep
    // writing its view alongside the new one.
    m_animation->disconnect(this);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this, from, target](const QVariant& value) {
                mapgeo::Viewport v = lerp(from, target, value.toDouble());
                // The widget may be resized while the animation runs, so the size comes from the
                // current view and not from the captured target.
                v.size = m_view.size;
                m_view = mapgeo::clamped(v);
                viewChanged();
            });
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->start();
}

// The common end of a view change: layers are told, and labels are placed anew because their
// collisions depend on where the markers now fall.
void MapView::viewChanged() {
    m_layers.viewChanged();
    m_labelsDirty = true;
    update();
}

void MapView::setLabelKeepOut(std::vector<QRectF> areas) {
    if (areas != m_keepOut) {
        m_keepOut = std::move(areas);
        m_labelsDirty = true;
        update();
    }
}

std::optional<QRectF> MapView::labelRect(uint32_t id) {
    // Placement is put off until someone needs it. Doing it here gives the caller the current
    // rectangle even before the next paint.
    if (m_labelsDirty) {
        placeLabels();
    }
    auto it = m_markers.find(id);
    if (it == m_markers.end() || it->second.labelSize.isEmpty() || !it->second.labelShown) {
        return std::nullopt;
    }
    return QRectF(mapgeo::toView(m_view, it->second.at) + it->second.labelOffset,
                  it->second.labelSize);
}

void MapView::placeLabels() {
    // Cleared up front. When this runs inside a paint, the update() calls below ask for one more
    // pass, which finds the flag clear and so does not place again.
    m_labelsDirty = false;
    // In order of precedence: the selected plane, then the newest, as they are stacked.
    std::vector<Marker*> order;
    order.reserve(m_markers.size());
    for (auto& [id, m] : m_markers) {
        order.push_back(&m);
    }
    std::sort(order.begin(), order.end(), [](const Marker* a, const Marker* b) {
        return std::pair(a->look.selected, a->order) > std::pair(b->look.selected, b->order);
    });
    // `marks` and `spots` run parallel to `order`; the loop below pairs them by index, so none may
    // be filtered or sorted on its own.
    std::vector<maplabels::Mark> marks;
    marks.reserve(order.size());
    for (const Marker* m : order) {
        marks.push_back({mapgeo::toView(m_view, m->at), m->labelSize, m->look.selected});
    }
    // The zoom buttons, the north mark and whatever the screen lays over the map.
    std::vector<QRectF> keepOut = m_keepOut;
    for (const QWidget* button :
         {static_cast<QWidget*>(m_zoomIn), static_cast<QWidget*>(m_zoomOut)}) {
        if (button != nullptr && !button->isHidden()) {
            keepOut.push_back(QRectF(button->geometry()).adjusted(-4, -4, 4, 4));
        }
    }
    // Covers the north mark that renderFrame draws around (18, 22); the two have to be changed
    // together.
    keepOut.emplace_back(6, 6, 24, 36);
    const auto spots = maplabels::place(marks, QRectF(rect()), keepOut, kMarkerSize);
    for (size_t i = 0; i < order.size(); ++i) {
        Marker& m = *order[i];
        const QPointF at = marks[i].at;
        const bool shown = spots[i].has_value();
        // A label without a spot keeps its last offset, so hiding it does not count as a move as
        // well.
        const QPointF offset = shown ? spots[i]->topLeft() - at : m.labelOffset;
        if (shown != m.labelShown || offset != m.labelOffset) {
            // `at` is the present position. The area around an earlier position was already
            // invalidated by whatever moved the marker or the view.
            if (m.labelShown && !m.labelSize.isEmpty()) {
                update(
                    QRectF(at + m.labelOffset, m.labelSize).toAlignedRect().adjusted(-1, -1, 1, 1));
            }
            m.labelShown = shown;
            m.labelOffset = offset;
            if (shown) {
                update(spots[i]->toAlignedRect().adjusted(-1, -1, 1, 1));
            }
        }
    }
}

void MapView::invalidateLayers() {
    viewChanged();
}

void MapView::zoomBy(double factor) {
    zoomAbout(QPointF(width() / 2.0, height() / 2.0), factor);
}

void MapView::zoomAbout(QPointF anchor, double factor) {
    m_animation->stop();
    m_view = mapgeo::zoomedAbout(m_view, anchor, factor);
    viewChanged();
}

void MapView::panBy(QPointF delta) {
    m_animation->stop();
    m_view = mapgeo::panned(m_view, delta);
    viewChanged();
}

bool MapView::markerVisible(uint32_t id) const {
    auto it = m_markers.find(id);
    if (it == m_markers.end()) {
        return false;
    }
    const QPointF at = mapgeo::toView(m_view, it->second.at);
    // Markers up to 20 points outside the widget still count as visible.
    return rect().adjusted(-20, -20, 20, 20).contains(at.toPoint());
}

QPointF MapView::markerPosition(uint32_t id) const {
    auto it = m_markers.find(id);
    // An unknown id gives (0, 0), the same value as a marker exactly in the top left corner.
    return it == m_markers.end() ? QPointF() : mapgeo::toView(m_view, it->second.at);
}

std::optional<uint32_t> MapView::markerAt(QPointF pos) const {
    std::optional<uint32_t> best;
    std::pair<bool, quint64> bestRank{false, 0};
    for (const auto& [id, m] : m_markers) {
        const QPointF at = mapgeo::toView(m_view, m.at);
        if (std::fabs(pos.x() - at.x()) <= kMarkerSize / 2
            && std::fabs(pos.y() - at.y()) <= kMarkerSize / 2) {
            // The same rank as the painting order, so where markers overlap the one drawn on top
            // is hit. Labels are not part of the hit area.
            const std::pair<bool, quint64> rank{m.look.selected, m.order};
            if (!best || rank > bestRank) {
                best = id;
                bestRank = rank;
            }
        }
    }
    return best;
}

// ---- drawing ----

QPixmap MapView::labelPixmap(const QString& text, double dpr) const {
    const QString padded = paddedLabel(text);
    const QSizeF size = labelSizeFor(text);
    // Allocated in device pixels: a 60 by 16 label at ratio 2 takes 120 by 32. Setting the ratio
    // before the painter opens lets the drawing below use view points.
    QPixmap pix((size * dpr).toSize());
    pix.setDevicePixelRatio(dpr);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing, true);
    const Theme& theme = themeFor(this);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(theme.ink, 0.85));
    p.drawRoundedRect(QRectF(QPointF(0, 0), size), 4, 4);
    p.setFont(labelFont());
    p.setPen(theme.textPrimary);
    p.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter | Qt::TextSingleLine, padded);
    return pix;
}

void MapView::renderFrame(QPainter& painter) {
    // The device really painted on: QWidget::render() redirects a widget's painter into an image
    // whose ratio may differ from the widget's screen.
    const QPaintDevice* target =
        painter.paintEngine() != nullptr ? painter.paintEngine()->paintDevice() : painter.device();
    const double dpr = target != nullptr ? target->devicePixelRatioF() : devicePixelRatioF();
    const Theme& theme = themeFor(this);
    m_layers.paint(painter, size(), dpr, m_view, theme);

    // Cached labels fit one pixel ratio. Painting on a device with another ratio drops them all,
    // and those needed are rendered again below.
    if (m_labelDpr != dpr) {
        for (auto& [id, m] : m_markers) {
            m.label = QPixmap();
        }
        m_labelDpr = dpr;
    }
    // Has to come before the drawing loop, which reads `labelShown` and `labelOffset`.
    if (m_labelsDirty) {
        placeLabels();
    }
    // Unselected markers first, the selected one on top; among equals the newest on top.
    std::vector<std::pair<std::pair<bool, quint64>, Marker*>> order;
    order.reserve(m_markers.size());
    // The left margin is wider because a label in its initial place runs to the right of its
    // marker: a plane at x = -150 is off the map, but its label may reach into it.
    const QRectF visible = QRectF(rect()).adjusted(-200, -kMarkerSize, kMarkerSize, kMarkerSize);
    for (auto& [id, m] : m_markers) {
        const QPointF at = mapgeo::toView(m_view, m.at);
        if (visible.contains(at)) {
            order.push_back({
                {m.look.selected, m.order},
                &m
            });
        }
    }
    // Ascending, the reverse of placeLabels: what is painted last ends up on top, while there the
    // most important goes first.
    std::sort(order.begin(), order.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const auto& [rank, m] : order) {
        const QPointF at = mapgeo::toView(m_view, m->at);
        const QPixmap& plane = m_layers.plane(m->look.selected, m->look.track, dpr, theme);
        // The pixmap's width is in device pixels; dividing by the ratio gives view points, so a 66
        // pixel symbol at ratio 2 is centred as 33 points.
        const double side = plane.width() / dpr;
        painter.drawPixmap(at - QPointF(side / 2, side / 2), plane);
        if (!m->look.label.isEmpty() && m->labelShown) {
            if (m->label.isNull()) {
                m->label = labelPixmap(m->look.label, dpr);
            }
            painter.drawPixmap(at + m->labelOffset, m->label);
            noteDrawnText(painter, QRectF(at + m->labelOffset, m->label.deviceIndependentSize()),
                          m->look.label);
        }
    }

    // North mark: the map never turns, so it always points up.
    const QPointF n(18, 22);
    QPainterPath arrow;
    arrow.moveTo(n + QPointF(0, -9));
    arrow.lineTo(n + QPointF(5, 5));
    arrow.lineTo(n + QPointF(0, 2));
    arrow.lineTo(n + QPointF(-5, 5));
    arrow.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(theme.textPrimary, 0.7));
    painter.drawPath(arrow);
    painter.setFont(TypeScale::micro());
    painter.setPen(withOpacity(theme.textPrimary, 0.7));
    painter.drawText(QRectF(n.x() - 8, n.y() + 6, 16, 12), Qt::AlignCenter, QStringLiteral("N"));
}

void MapView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    renderFrame(painter);
}

void MapView::placeButtons() {
    const QSize b = m_zoomIn->sizeHint();
    const int x = width() - b.width() - 10;
    // Zoom out sits 10 points from the right and bottom edges, and zoom in above it with a gap of
    // 16 - 10 = 6 points.
    m_zoomOut->setGeometry(x, height() - b.height() - 10, b.width(), b.height());
    m_zoomIn->setGeometry(x, height() - 2 * b.height() - 16, b.width(), b.height());
}

void MapView::resizeEvent(QResizeEvent* /*event*/) {
    m_view = mapgeo::resized(m_view, QSizeF(size()));
    placeButtons();
    m_labelsDirty = true;
    // The waiting fit replaces the resized view once and is then forgotten, so later resizes keep
    // the user's centre and scale.
    if (m_pendingFit && width() >= 2 && height() >= 2) {
        m_view = mapgeo::fitted(QSizeF(size()), m_pendingFit->first, m_pendingFit->second);
        m_pendingFit.reset();
    }
    viewChanged();
}

void MapView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        m_layers.themeChanged();  // the layers and cached pixmaps follow the new theme
        // Label pixmaps have the theme's colours painted in, so they must be rendered again.
        for (auto& [id, m] : m_markers) {
            m.label = QPixmap();
        }
        update();
    }
    QWidget::changeEvent(event);
}

// ---- input ----

void MapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressPos = event->position();
        m_lastDrag = event->position();
        m_dragging = false;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        const QPointF d = event->position() - m_pressPos;
        // Squared lengths are compared, which saves a root: a move of (2,3) gives 13 and stays a
        // click, (3,3) gives 18 against 16 and starts the drag.
        if (!m_dragging && QPointF::dotProduct(d, d) >= kDragThreshold * kDragThreshold) {
            m_dragging = true;
            setCursor(Qt::ClosedHandCursor);
        }
        if (m_dragging) {
            // `m_lastDrag` still holds the press position at the first pan, so the travel below
            // the threshold is made up and the map stays under the pointer.
            panBy(event->position() - m_lastDrag);
            m_lastDrag = event->position();
        }
        return;
    }
    // Reached with no left button held, which mouse tracking makes possible: the cursor shows
    // whether a click would hit a marker.
    setCursor(markerAt(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // A click is reported on release, so that a drag starting on a marker does not select it.
        if (!m_dragging) {
            if (const std::optional<uint32_t> id = markerAt(event->position())) {
                Q_EMIT markerClicked(*id);
            }
        }
        m_dragging = false;
        unsetCursor();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void MapView::mouseDoubleClickEvent(QMouseEvent* event) {
    // On a marker the event goes to QWidget, whose default handling treats it as another press.
    if (event->button() == Qt::LeftButton && !markerAt(event->position())) {
        zoomAbout(event->position(), 2.0);
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void MapView::wheelEvent(QWheelEvent* event) {
    // Touchpads report pixels: half a pixel of scroll is about a degree of wheel, so a flick
    // zooms smoothly instead of in notches.
    const double delta =
        !event->pixelDelta().isNull() ? event->pixelDelta().y() * 2.0 : event->angleDelta().y();
    // A purely horizontal scroll gives 0 and does not touch the view. 60 pixels of touchpad scroll
    // count as 120, one full notch. The event is accepted either way, so a parent does not scroll.
    if (delta != 0) {
        zoomAbout(event->position(), mapgeo::wheelFactor(delta));
    }
    event->accept();
}

void MapView::keyPressEvent(QKeyEvent* event) {
    const double stepX = width() / 8.0;
    const double stepY = height() / 8.0;
    switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            zoomBy(2.0);
            break;
        case Qt::Key_Minus:
            zoomBy(0.5);
            break;
        case Qt::Key_Left:
            // The map moves opposite to the arrow: shifting it right by an eighth of the width
            // shows more of what lies to the left.
            panBy(QPointF(stepX, 0));
            break;
        case Qt::Key_Right:
            panBy(QPointF(-stepX, 0));
            break;
        case Qt::Key_Up:
            panBy(QPointF(0, stepY));
            break;
        case Qt::Key_Down:
            panBy(QPointF(0, -stepY));
            break;
        case Qt::Key_0:
            // The view does not know which rectangle holds everything, so it leaves the fit to
            // whoever is connected.
            Q_EMIT showAllRequested();
            break;
        default:
            QWidget::keyPressEvent(event);
            // Returns before accept(), so a key not handled here can go on to the parent.
            return;
    }
    event->accept();
}
