// SPDX-License-Identifier: MIT
#include "ui/design/card.h"

#include <QChildEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/design/audit_frame.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"

namespace {

// Drawn over the card's children: masks the square corners of content that reaches them with
// the window ground, then draws the hairline, so the card's edge is always on top.
class CardOverlay : public QWidget {
public:
    CardOverlay(QWidget* parent, bool maskCorners) : QWidget(parent), m_mask(maskCorners) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& t = themeFor(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        if (m_mask) {
            // The corners show the ground the card sits on, which may be in another theme than
            // a card forced dark.
            const QWidget* card = parentWidget();
            const Theme& ground = themeFor(card != nullptr ? card->parentWidget() : nullptr);
            QPainterPath outside;
            outside.addRect(r);
            QPainterPath inside;
            inside.addRoundedRect(r, Radius::medium, Radius::medium);
            p.fillPath(outside.subtracted(inside), ground.ink);
        }
        paintRoundedPanel(p, r, Radius::medium, Qt::transparent, t.stroke, kHairline);
    }

private:
    bool m_mask;
};

}  // namespace

Card::Card(double padding, bool fill, QWidget* parent)
    : QWidget(parent), m_padding(padding), m_fill(fill) {
    m_layout = new QVBoxLayout(this);
    const int pad = qRound(padding);
    m_layout->setContentsMargins(pad, pad, pad, pad);
    m_layout->setSpacing(int(Space::s));
    setSizePolicy(QSizePolicy::Expanding, fill ? QSizePolicy::Expanding : QSizePolicy::Maximum);
    m_overlay = new CardOverlay(this, padding < Radius::medium);
    m_overlay->raise();
    auditFrame(this, QStringLiteral("card"));
}

void Card::setContent(QWidget* content) {
    m_content = content;
    const bool expands = content->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag;
    m_layout->addWidget(content, 0, m_fill && !expands ? Qt::AlignTop : Qt::Alignment());
    m_overlay->raise();
}

void Card::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& t = themeFor(this);
    // A card forced into the other theme brings its own ground; the faint fill alone would
    // show the window's colour through.
    if (&t != &themeFor(parentWidget())) {
        paintRoundedPanel(p, rect(), Radius::medium, t.ink, Qt::transparent);
    }
    paintRoundedPanel(p, rect(), Radius::medium, t.fill, Qt::transparent);
}

void Card::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
    m_overlay->raise();
}

void Card::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    if (event->added() && m_overlay != nullptr && event->child() != m_overlay) {
        m_overlay->raise();
    }
}
