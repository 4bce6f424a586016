// SPDX-License-Identifier: MIT
#include "ui/station/panorama_strip.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>

#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/station/station_overview_rules.h"

namespace {

// Rounded up so the heading text ends above the strip. stripRect(), sizeHint() and paintEvent()
// share this value, which keeps the heading, the strip and the mouse area in line.
double headingHeight() {
    return std::ceil(QFontMetricsF(TypeScale::captionStrong()).height());
}

// The scale the painter really paints at: a strip grabbed into a picture of another pixel ratio
// than its screen's paints at the picture's.
qreal paintRatio(const QPainter& p) {
    const QTransform t = p.deviceTransform();
    // The transform gives one usable ratio only when it has no rotation or shear and scales both
    // axes equally and without mirroring. Otherwise the device's own ratio is used, or 1 without a
    // device.
    if (t.type() <= QTransform::TxScale && t.m11() > 0 && t.m11() == t.m22()) {
        return t.m11();
    }
    return p.device() ? p.device()->devicePixelRatioF() : 1.0;
}

}  // namespace

PanoramaStrip::PanoramaStrip(const StationLive::Panorama& p, QWidget* parent)
    : QWidget(parent), m_p(p) {
    // Without tracking, move events would come only while a button is held, and hovering would
    // show nothing.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void PanoramaStrip::setPanorama(const StationLive::Panorama& p) {
    // The hover is a fraction of the range, so the same value would mean another frequency in
    // another range. An update with the same key keeps it, and the readout stays under a resting
    // pointer.
    if (p.key != m_p.key) {
        m_hover.reset();
    }
    // Levels and floor are the only panorama data drawPicture() uses, so a change of name alone
    // costs no redraw. The comparison has to come before m_p is overwritten.
    const bool picture = p.levels != m_p.levels || p.floor != m_p.floor;
    m_p = p;
    if (picture) {
        ++m_levelsRevision;
    }
    update();
}

// Gathers all that the picture depends on, so a resize, a theme change or a move to a screen of
// another ratio makes the old one stale just as new levels do. The revision number stands for the
// levels, which spares comparing them on each paint.
PanoramaStrip::PictureKey PanoramaStrip::pictureKey(qreal dpr) const {
    const Theme& theme = themeFor(this);
    PictureKey key;
    key.levels = m_levelsRevision;
    key.size = stripRect().size().toSize();
    key.dpr = dpr;
    key.ground = theme.scope.rgba();
    key.teal = theme.teal.rgba();
    return key;
}

bool PanoramaStrip::isPictureCurrent() const {
    return m_pictureKey && *m_pictureKey == pictureKey(devicePixelRatioF());
}

void PanoramaStrip::requestPicture(const PictureKey& key) {
    // Several paints can happen while one picture is being drawn; without this check each would
    // start another job. A different key replaces m_pending, and the older job's result is then
    // dropped on arrival.
    if (m_pending && *m_pending == key) {
        return;
    }
    m_pending = key;
    QPointer<PanoramaStrip> self(this);
    // A copy of the levels: the strip may change or go while the picture is drawn.
    QThreadPool::globalInstance()->start([self, key, panorama = m_p] {
        QImage image = drawPicture(panorama, QSizeF(key.size), key.dpr,
                                   QColor::fromRgba(key.ground), QColor::fromRgba(key.teal));
        // The result is posted to the application object because the strip may be deleted while
        // the worker draws. The inner function runs on the application's thread, the only place
        // where `self` is looked at, and there it stores the picture and its key together.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, key, image = std::move(image)]() mutable {
                if (!self || !self->m_pending || !(*self->m_pending == key)) {
                    return;  // gone, or a newer picture is on its way
                }
                self->m_pending.reset();
                self->m_picture = std::move(image);
                self->m_pictureKey = key;
                self->update(self->stripRect().toAlignedRect());
            },
            Qt::QueuedConnection);
    });
}

QImage PanoramaStrip::drawPicture(const StationLive::Panorama& panorama, QSizeF size, qreal dpr,
                                  const QColor& ground, const QColor& teal) {
    // A strip of 320 by 44 at ratio 1.5 gives 480 by 66 pixels. An empty size returns a null
    // image, which paintEvent() does not draw and treats as having no picture yet.
    const QSize pixels = (size * dpr).toSize();
    if (pixels.isEmpty()) {
        return {};
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is made, so all drawing below is in points and not in pixels.
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF strip(QPointF(0, 0), size);
    QPainterPath clip;
    clip.addRoundedRect(strip, Radius::small, Radius::small);
    p.setClipPath(clip);
    p.fillRect(strip, ground);
    const size_t n = panorama.levels.size();
    // One level would divide by n - 1 = 0, and none would leave nothing to outline; both cases
    // show the plain ground.
    if (n >= 2) {
        const double w = strip.width();
        const double h = strip.height();
        // The outline starts at the bottom left, runs through the levels and comes down at the
        // bottom right, so the fill lies under the curve. The first and last levels sit on the
        // edges: 5 levels over a width of 320 land at 0, 80, 160, 240 and 320.
        QPainterPath outline(QPointF(0, h));
        for (size_t k = 0; k < n; ++k) {
            outline.lineTo(double(k) * w / double(n - 1),
                           stripLevelY(double(panorama.levels[k]), panorama.floor, h));
        }
        outline.lineTo(w, h);
        outline.closeSubpath();
        QLinearGradient gradient(strip.topLeft(), strip.bottomLeft());
        gradient.setColorAt(0, withOpacity(teal, 0.55));
        gradient.setColorAt(1, withOpacity(teal, 0.08));
        p.fillPath(outline, gradient);
    }
    return image;
}

QRectF PanoramaStrip::stripRect() const {
    const double top = headingHeight() + Space::xxs;
    return {0, top, double(width()), kStripHeight};
}

QSize PanoramaStrip::sizeHint() const {
    return {320, int(std::ceil(headingHeight() + Space::xxs + kStripHeight))};
}

QSize PanoramaStrip::minimumSizeHint() const {
    return {120, sizeHint().height()};
}

double PanoramaStrip::fractionAt(double x) const {
    // The lower bound of 1 avoids dividing by zero when the widget has no width. On a strip 320
    // wide, x = 80 gives 0.25, and positions past either end give 0 or 1.
    return std::clamp(x / std::max(1.0, stripRect().width()), 0.0, 1.0);
}

void PanoramaStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = themeFor(this);
    const double head = headingHeight();
    const QRectF heading(0, 0, width(), head);
    paintTextLine(p, heading, m_p.name, TypeScale::captionStrong(), theme.textPrimary);
    paintTextLine(p, heading, stripRangeText(m_p, m_hover), designFont(11, QFont::Normal, true),
                  m_hover ? theme.textDim : theme.textFaint, Qt::AlignRight | Qt::AlignVCenter);

    const QRectF strip = stripRect();
    const PictureKey key = pictureKey(paintRatio(p));
    if (!m_pictureKey || !(*m_pictureKey == key)) {
        if (m_picture.isNull()) {
            // The first paint has nothing to lay down yet: it draws the picture itself.
            m_picture = drawPicture(m_p, QSizeF(key.size), key.dpr, QColor::fromRgba(key.ground),
                                    QColor::fromRgba(key.teal));
            m_pictureKey = key;
        } else {
            // The last picture stands in until the new one arrives, a few milliseconds later.
            requestPicture(key);
        }
    }
    if (!m_picture.isNull()) {
        // Drawn into the strip's current rectangle, so a picture made for another size is
        // stretched to fit until its replacement comes.
        p.drawImage(QRectF(strip.topLeft(), strip.size()), m_picture);
    }
    // The pointer line is drawn over the picture and is not part of its key, so moving the mouse
    // never asks for a new picture. The clip keeps the line inside the rounded corners.
    if (m_hover) {
        QPainterPath clip;
        clip.addRoundedRect(strip, Radius::small, Radius::small);
        p.setClipPath(clip);
        const double x = strip.left() + *m_hover * strip.width();
        p.setPen(QPen(withOpacity(theme.textPrimary, 0.5), 1));
        p.drawLine(QPointF(x, strip.top()), QPointF(x, strip.bottom()));
    }
}

void PanoramaStrip::mouseMoveEvent(QMouseEvent* event) {
    if (stripRect().contains(event->position())) {
        m_hover = fractionAt(event->position().x());
    } else {
        m_hover.reset();
    }
    update();
}

void PanoramaStrip::mousePressEvent(QMouseEvent* event) {
    // A press on the heading, or with another button, picks nothing.
    if (event->button() == Qt::LeftButton && stripRect().contains(event->position())) {
        Q_EMIT picked(stripPick(m_p, fractionAt(event->position().x())));
    }
}

void PanoramaStrip::leaveEvent(QEvent*) {
    m_hover.reset();
    update();
}
