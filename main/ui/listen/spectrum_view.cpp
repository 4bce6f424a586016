// SPDX-License-Identifier: MIT
#include "ui/listen/spectrum_view.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "core/engine/radio_engine.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/listen/passband_overlay.h"
#include "ui/listen/plot_paint.h"
#include "ui/listen/zoom_control.h"

using namespace spectrum_rules;

namespace {
// The glow is drawn at a quarter of the plot's device size and scaled up smoothly: about the
// 3 pt blur of the design at a fraction of its cost.
constexpr int kGlowDivisor = 4;
}  // namespace

// With `snapshotting` set, the view gets no gestures and no corner row: m_gestures stays empty and
// the control pointers stay null, which is why later methods test them. The engine's signals just
// request a repaint, and paintEvent() reads the current values itself.
SpectrumView::SpectrumView(RadioEngine& radio, bool snapshotting, QWidget* parent)
    : QWidget(parent), m_radio(radio), m_snapshotting(snapshotting) {
    // Without tracking, move events arrive just while a button is held, and the hover readout
    // would not follow the pointer.
    setMouseTracking(true);
    // Qt skips erasing the background, so paintEvent() has to cover every pixel of the widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (!snapshotting) {
        m_gestures.emplace(radio);
        grabGesture(Qt::PinchGesture);
        m_controls = new QWidget(this);
        m_controlRow = new QHBoxLayout(m_controls);
        m_controlRow->setContentsMargins(0, 0, 0, 0);
        m_controlRow->setSpacing(Space::xs);
        m_zoom = new ZoomControl(radio, m_controls);
        m_controlRow->addWidget(m_zoom);
    }
    m_window = spectrum_rules::levelWindow(radio.noiseFloor(), m_window);
    for (auto signal : {&RadioEngine::spectrumChanged, &RadioEngine::frequencyChanged,
                        &RadioEngine::bandwidthChanged, &RadioEngine::modeChanged,
                        &RadioEngine::zoomChanged, &RadioEngine::spursChanged}) {
        connect(&m_radio, signal, this, qOverload<>(&QWidget::update));
    }
}

// Inserting at index 0 keeps the zoom control at the right end and puts the newest control
// leftmost. A snapshot view has no row, so the call does nothing and the control keeps its parent.
void SpectrumView::addCornerControl(QWidget* control) {
    if (m_controlRow == nullptr) {
        return;
    }
    control->setParent(m_controls);
    m_controlRow->insertWidget(0, control);
    placeControls();
}

// The row belongs to no layout of this view, so its size and its place in the top right corner are
// set here, after a resize, an added control or a layout request.
void SpectrumView::placeControls() {
    if (m_controls == nullptr) {
        return;
    }
    m_controls->adjustSize();
    const QSize s = m_controls->sizeHint();
    m_controls->setGeometry(width() - static_cast<int>(Space::s) - s.width(),
                            static_cast<int>(Space::s), s.width(), s.height());
    m_controls->raise();
}

void SpectrumView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    orderCornerTabs();
}

void SpectrumView::orderCornerTabs() {
    if (m_controls == nullptr) {
        return;
    }
    // Tab follows the corner row left to right. The zoom buttons were made before the controls
    // put in front of them, and moving the plot between parents rebuilds the chain, so the order
    // is set once the widget is where it is shown.
    QList<QWidget*> chain;
    for (int i = 0; i < m_controlRow->count(); ++i) {
        if (QWidget* item = m_controlRow->itemAt(i)->widget()) {
            chain << item;
            // A row item can be a group of buttons, so its descendants follow it in the chain;
            // those that don't accept Tab are skipped below.
            chain += item->findChildren<QWidget*>();
        }
    }
    QWidget* previous = nullptr;
    for (QWidget* w : chain) {
        if (!(w->focusPolicy() & Qt::TabFocus)) {
            continue;
        }
        // setTabOrder() links two widgets at a time, so each accepted widget is tied to the last
        // accepted one.
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, w);
        }
        previous = w;
    }
}

void SpectrumView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
}

bool SpectrumView::event(QEvent* event) {
    // A corner control shown or hidden changes the row's width; the row is placed by hand.
    if (event->type() == QEvent::LayoutRequest) {
        placeControls();
    }
    // A handled event stops here; an unhandled one goes on to QWidget. The optional is empty in a
    // snapshot view, so the test also guards the call.
    if (m_gestures && (event->type() == QEvent::Wheel || event->type() == QEvent::NativeGesture)) {
        if (m_gestures->handle(event)) {
            return true;
        }
    }
    return QWidget::event(event);
}

void SpectrumView::mouseMoveEvent(QMouseEvent* event) {
    m_hoverX = event->position().x();
    update();
}

void SpectrumView::leaveEvent(QEvent* event) {
    m_hoverX.reset();
    update();
    QWidget::leaveEvent(event);
}

// Tunes on release, and just when the pointer is still inside, so dragging off the plot cancels
// the click. The position goes to the engine as a fraction of the width: 250 of 1000 is 0.25. The
// width test comes first because of that division.
void SpectrumView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && width() > 0 && rect().contains(event->pos())) {
        m_radio.tune(event->position().x() / width());
    }
}

// Prepares the two things paintEvent() reuses between frames: the grid image and the raster's fill
// built from it. New spectrum data alone leaves both untouched. Whatever the grid drawing depends
// on has to be part of the key, or a stale grid would stay on screen.
void SpectrumView::startFrame(const GridKey& key) {
    // Rounded up so that a fractional scale still covers the last partial pixel: 333 points at
    // 1.25 is 416.25, so the image is 417 wide. The minimum of 1 avoids a null image.
    const QSize device(std::max(1, static_cast<int>(std::ceil(width() * key.dpr))),
                       std::max(1, static_cast<int>(std::ceil(height() * key.dpr))));
    const Theme& theme = themeFor(this);
    if (!(key == m_gridKey) || m_grid.size() != device) {
        m_grid = QImage(device, QImage::Format_ARGB32_Premultiplied);
        // Once the ratio is set, the painter below works in points, the unit levelY() and
        // frequencyGrid() return.
        m_grid.setDevicePixelRatio(key.dpr);
        m_grid.fill(theme.scope);
        QPainter p(&m_grid);
        const double w = width();
        const double h = height();
        p.setPen(QPen(withOpacity(Qt::white, 0.04), 1));
        for (float level : levelGrid(key.window)) {
            const double y = levelY(level, key.window, h);
            p.drawLine(QPointF(0, y), QPointF(w, y));
        }
        const QFont font = designFont(10, QFont::Medium);
        p.setFont(font);
        const QFontMetricsF metrics(font);
        for (const GridLine& line : frequencyGrid(key.start, key.span, w)) {
            p.setPen(QPen(withOpacity(Qt::white, 0.05), 1));
            p.drawLine(QPointF(line.x, 0), QPointF(line.x, h));
            p.setPen(theme.textFaint);
            // Centres the text 9 above the bottom edge. drawText() takes a baseline, and half of
            // ascent minus descent is the distance from the text's middle down to it.
            p.drawText(QPointF(line.x + 4, h - 9 + (metrics.ascent() - metrics.descent()) / 2),
                       line.label);
        }
        m_gridKey = key;
        // An invalid colour differs from the real one computed below, so a new grid also rebuilds
        // the fill when the theme colours have not changed.
        m_fillTop = QColor();
    }
    const QColor top = withOpacity(theme.teal, 0.3);
    const QColor bottom = withOpacity(theme.blue, 0.02);
    if (top != m_fillTop || bottom != m_fillBottom) {
        m_raster.setFill(m_grid, top, bottom);
        m_fillTop = top;
        m_fillBottom = bottom;
    }
}

// Layers go from back to front: grid with trace and glow, passband, spur dots, then the hover line
// and label. m_window is updated before startFrame() because the grid and the trace heights must
// use the same window; otherwise the trace would not match the level lines. A noise floor that is
// not finite keeps the window of the previous frame.
void SpectrumView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const Theme& theme = themeFor(this);
    const double w = width();
    const double h = height();
    const qreal dpr = std::max<qreal>(1, devicePixelRatioF());
    m_window = spectrum_rules::levelWindow(m_radio.noiseFloor(), m_window);
    startFrame({size(), dpr, m_radio.viewStart(), m_radio.viewSpan(), m_window, theme.isDark});

    // The frame is composed straight into the window's pixels when the painter allows it, and
    // otherwise in m_frame, then copied.
    QImage direct = plot_paint::directFrame(painter, size(), m_grid.format());
    // The raster works pixel for pixel against the grid, so the window's own pixels are used just
    // when their size matches the grid image exactly.
    const bool inPlace = !direct.isNull() && direct.size() == m_grid.size();
    QImage& frame = inPlace ? direct : m_frame;
    const std::vector<float>& spectrum = m_radio.spectrum();
    // Passing the device ratio gives one level per physical pixel column: a width of 1200 at ratio
    // 2 asks for 2400 levels.
    const std::vector<float> levels = traceLevels(m_radio.viewSlice(spectrum), w, dpr);
    // Fewer than two visible bins leave no trace: the raster gets an empty list of heights and the
    // glow is skipped.
    if (levels.empty()) {
        m_raster.paintTrace(frame, m_grid, {}, theme.teal, dpr);
    } else {
        const int rows = m_grid.height();
        m_ys.resize(levels.size());
        for (size_t i = 0; i < levels.size(); ++i) {
            // levelY() answers in points, and the raster takes device pixels: halfway down a plot
            // 300 high is 150, or 300 at ratio 2.
            m_ys[i] = static_cast<float>(levelY(levels[i], m_window, h) * dpr);
        }
        m_raster.paintTrace(frame, m_grid, m_ys, theme.teal, dpr);
        // The glow image: every kGlowDivisor-th column at a quarter of the height.
        std::vector<float> small;
        small.reserve(levels.size() / kGlowDivisor + 1);
        // With 2400 columns this keeps 600, and a height of 300 becomes 75, so the small curve has
        // the same shape in both directions.
        for (size_t i = 0; i < m_ys.size(); i += kGlowDivisor) {
            small.push_back(m_ys[i] / kGlowDivisor);
        }
        m_raster.paintGlow(small, static_cast<int>(small.size()), std::max(1, rows / kGlowDivisor),
                           2.0 * dpr / kGlowDivisor + 1);
        // Added after the trace, since it works on the frame that paintTrace() has already filled.
        m_raster.addGlow(frame, withOpacity(theme.teal, 0.6));
    }
    // Opaque pixels at the device scale: a copy, not a blend, onto either backing-store format.
    if (!inPlace) {
        plot_paint::drawOpaqueFrame(painter, m_frame);
    }

    paintPassband(painter, m_radio, size(), theme);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(theme.amber, 0.85));
    for (double f : m_radio.spurs()) {
        const double x = xOf(f, m_radio.viewStart(), m_radio.viewSpan(), w);
        // The margin of 10 is wider than a dot's radius of 3, so a dot cut by either edge is still
        // drawn, while those far outside the view are skipped.
        if (std::isfinite(x) && x > -10 && x < w + 10) {
            painter.drawEllipse(QRectF(x - 3, 6, 6, 6));
        }
    }

    // The optional is empty once the pointer leaves, and a snapshot never shows the hover line.
    if (m_hoverX && !m_snapshotting) {
        const double x = *m_hoverX;
        QPen dash(withOpacity(Qt::white, 0.25), 1);
        dash.setDashPattern({3, 3});
        painter.setPen(dash);
        painter.drawLine(QPointF(x, 0), QPointF(x, h));
        const QString text =
            hoverText(hoverFrequency(x, m_radio.viewStart(), m_radio.viewSpan(), w));
        const QFont font = designFont(11, QFont::Medium);
        const QFontMetricsF metrics(font);
        // The extra 16 and 8 leave 8 at each side of the text and 4 above and below it.
        QRectF box(hoverLabelX(x, w), 8, metrics.horizontalAdvance(text) + 16,
                   metrics.height() + 8);
        // Near the right edge the label would pass under the corner controls: below them.
        if (m_controls != nullptr && m_controls->isVisible()
            && box.intersects(QRectF(m_controls->geometry()).adjusted(-4, -4, 4, 4))) {
            // QRect::bottom() is the last row inside the rectangle, so + 1 gives the true edge and
            // 6 is the gap. Controls at y 8 with a height of 24 have a bottom of 31, which puts
            // the label at 38.
            box.moveTop(m_controls->geometry().bottom() + 1 + 6);
        }
        painter.setPen(QPen(theme.stroke, 1));
        painter.setBrush(withOpacity(Qt::black, 0.7));
        // A radius of half the height makes the ends full half circles.
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(theme.textPrimary);
        painter.setFont(font);
        painter.drawText(box, Qt::AlignCenter, text);
    }
}
