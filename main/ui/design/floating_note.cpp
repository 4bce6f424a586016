// SPDX-License-Identifier: MIT
#include "ui/design/floating_note.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>

#include "ui/design/labels.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"

namespace {

// Shows a short text under an anchor control, as a child of the anchor's window. Each show call
// stores the area, sizes and places the note, raises it and starts a single-shot timer that hides
// it. Meanwhile an event filter on the anchor moves or hides the note along with it.
constexpr int kGap = 4;  // between the control's bottom edge and the note

}  // namespace

FloatingNote::FloatingNote(QWidget* anchor)
    : QWidget(anchor->window()), m_anchor(anchor), m_timer(new QTimer(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(int(Space::s), int(Space::xs), int(Space::s), int(Space::xs));
    m_label = new ThemedLabel(QString(), TypeScale::callout(), TextRole::Primary, this);
    row->addWidget(m_label);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    // The note goes with its control: hidden with it, placed again when it moves.
    anchor->installEventFilter(this);
    // The note's parent is the window, so deleting the anchor wouldn't delete the note without
    // this connection.
    connect(anchor, &QObject::destroyed, this, &QObject::deleteLater);
    hide();
}

void FloatingNote::showNote(const QString& text, int ms) {
    // The null rectangle makes place() use the whole anchor.
    showNoteUnder(QRect(), text, ms);
}

// The text must be set before sizing and the size known before placing; showing comes last so the
// note doesn't flash at its old spot. Starting a running timer restarts it.
void FloatingNote::showNoteUnder(const QRect& area, const QString& text, int ms) {
    m_area = area;
    m_label->setText(text);
    adjustSize();
    place();
    show();
    raise();
    m_timer->start(ms);
}

QString FloatingNote::text() const {
    return m_label->text();
}

// QRect::bottom() is the last row inside the rectangle, hence the + 1: an area 20 high from 0 puts
// the note at 19 + 1 + 4 = 24. The note is first cut to the window's size, then clamped: 120 wide
// in a 300 wide window, its x is at most 180. The inner max keeps the upper bound from going below
// 0, which std::clamp requires.
void FloatingNote::place() {
    QWidget* host = parentWidget();
    if (!m_anchor || host == nullptr) {
        return;
    }
    const QSize size = sizeHint().boundedTo(host->size());
    resize(size);
    const QRect area = m_area.isNull() ? m_anchor->rect() : m_area;
    const QPoint below = m_anchor->mapTo(host, QPoint(area.left(), area.bottom() + 1 + kGap));
    const int x = std::clamp(below.x(), 0, std::max(0, host->width() - size.width()));
    const int y = std::clamp(below.y(), 0, std::max(0, host->height() - size.height()));
    move(x, y);
}

bool FloatingNote::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_anchor && isVisible()) {
        switch (event->type()) {
            case QEvent::Hide:
                hide();
                break;
            case QEvent::Move:
            case QEvent::Resize:
                place();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FloatingNote::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = themeFor(this);
    // The half-pixel inset keeps the outline from being cut off at the widget's edge.
    paintRoundedPanel(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::small,
                      theme.sidebar, theme.stroke, kHairline);
}
