// SPDX-License-Identifier: MIT
#include "ui/design/info_button.h"

#include <cmath>

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "ui/design/icons.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"

namespace {

// Draws an info button and the popup with its title and wrapped text. A click flips the button's
// m_show through setShown(), which builds the popup on first use and afterwards only places, shows
// or hides it. The popup reports each hide through dismissed(), and that signal brings m_show back
// in line when the popup closes by itself. Size and painting both go through geometryNow(), so the
// text is drawn in boxes measured with the same fonts and flags.
double wrappedHeight(const QFont& font, const QString& text, double width) {
    const QRectF r = QFontMetricsF(font).boundingRect(
        QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    return std::ceil(r.height());
}

}  // namespace

InfoPopover::InfoPopover(const QString& title, const QString& text, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_title(title), m_text(text) {
    // Closing must only hide the popup: the button keeps the pointer and shows the same object
    // again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(sizeHint());
}

PopoverGeometry InfoPopover::geometryNow() const {
    const double inner = PopoverGeometry::kWidth - 2 * PopoverGeometry::kPad;
    // Both heights are measured at the width inside the padding: with 280 and 14 that is 252.
    // Measuring at the full width would give too few lines.
    return popoverGeometry(wrappedHeight(TextStyle::headline(), m_title, inner),
                           wrappedHeight(TextStyle::callout(), m_text, inner));
}

QSize InfoPopover::sizeHint() const {
    const QSizeF s = geometryNow().size;
    return QSize(int(s.width()), int(std::ceil(s.height())));
}

void InfoPopover::paintEvent(QPaintEvent*) {
    const Theme& t = themeFor(this);
    QPainter p(this);
    const PopoverGeometry g = geometryNow();
    p.fillRect(rect(), buttonFace(t));
    p.setPen(QPen(t.stroke, 1));
    // A 1-wide pen straddles its path, so the half-unit inset keeps the whole stroke inside: on a
    // 280-wide popup the edges run at 0.5 and 279.5.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p.setFont(TextStyle::headline());
    p.setPen(t.textPrimary);
    p.drawText(g.titleRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_title);
    p.setFont(TextStyle::callout());
    p.setPen(t.textDim);
    p.drawText(g.textRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_text);
}

void InfoPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // Sent however the popup came to be hidden, by setShown(false) as well as by a click outside.
    Q_EMIT dismissed();
}

InfoButton::InfoButton(const QString& title, const QString& text, QWidget* parent)
    : DesignButton(parent), m_title(title), m_text(text) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title);
    connect(this, &QAbstractButton::clicked, this, [this] { setShown(!m_show); });
}

QSize InfoButton::sizeHint() const {
    const int side = int(std::ceil(iconBox(kSymbolPt)));
    return QSize(side, side);
}

QPainterPath InfoButton::shape() const {
    QPainterPath path;
    path.addEllipse(QRectF(rect()));
    return path;
}

void InfoButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Icons::paint(p, QRectF(rect()), QStringLiteral("info.circle"),
                 isDown() ? themeFor(this).textPrimary : themeFor(this).textDim);
    if (showsFocusRing()) {
        paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), width() / 2.0,
                       themeFor(this).accent);
    }
}

void InfoButton::setShown(bool show) {
    if (show == m_show) {
        return;
    }
    m_show = show;
    if (!show) {
        if (m_popover != nullptr) {
            m_popover->hide();
        }
        return;
    }
    if (m_popover == nullptr) {
        m_popover = new InfoPopover(m_title, m_text, this);
        // Connected only where the popup is created, so reopening it does not stack up
        // connections.
        connect(m_popover, &InfoPopover::dismissed, this, [this] { m_show = false; });
    }
    // Under the button, centred on it, kept on the screen.
    const QSize size = m_popover->sizeHint();
    // A 20-wide button under a 280-wide popup gives 10 - 140 = -130, so the popup starts 130 left
    // of the button.
    QPoint pos = mapToGlobal(QPoint(width() / 2 - size.width() / 2, height() + 6));
    if (const QScreen* screen = this->screen()) {
        const QRect avail = screen->availableGeometry();
        // The inner max keeps the upper bound from dropping below the lower one, which std::clamp
        // does not allow. On a screen narrower than the popup, the popup starts at the left edge.
        pos.setX(std::clamp(pos.x(), avail.left(),
                            std::max(avail.left(), avail.right() - size.width())));
    }
    m_popover->setGeometry(QRect(pos, size));
    m_popover->show();
}
