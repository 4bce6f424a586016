// SPDX-License-Identifier: MIT
#include "ui/design/card.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QChildEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/design/audit_frame.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"

namespace {

constexpr int kStripBandRows = 64;  // device rows of one piece of a side strip

// Drawn over the card's children: masks the square corners of content that reaches them with
// the window ground, then draws the hairline, so the card's edge is always on top. Everything it
// draws lies in the four corners and the thin strips along the edges, so it keeps those pieces
// as device-pixel images and draws only the ones a repaint touches: a live plot inside the card
// repaints 25 times a second, and tracing the rounded outline for each frame cost more than the
// plot itself.
class CardOverlay : public QWidget {
public:
    CardOverlay(QWidget* parent, bool maskCorners) : QWidget(parent), m_mask(maskCorners) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        const qreal dpr = p.device() != nullptr ? p.device()->devicePixelRatioF() : 1.0;
        const Theme* theme = &themeFor(this);
        const QWidget* card = parentWidget();
        const Theme* ground = &themeFor(card != nullptr ? card->parentWidget() : nullptr);
        const Key key{size(), dpr, theme, ground};
        if (!(key == m_key)) {
            m_key = key;
            cutPieces();
        }
        if (m_pieces.empty()) {
            paintFrame(p, *theme, *ground);
            return;
        }
        for (const Piece& piece : m_pieces) {
            if (event->region().intersects(piece.area)) {
                p.drawImage(piece.at, piece.image);
            }
        }
    }

private:
    struct Key {
        QSize size;
        qreal dpr = 0;
        const Theme* theme = nullptr;
        const Theme* ground = nullptr;
        bool operator==(const Key&) const = default;
    };
    struct Piece {
        QPointF at;  // logical position of the image's top left
        QRect area;  // the logical pixels it covers, for the exposure test
        QImage image;
    };

    void paintFrame(QPainter& p, const Theme& t, const Theme& ground) const {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        if (m_mask) {
            // The corners show the ground the card sits on, which may be in another theme than
            // a card forced dark.
            QPainterPath outside;
            outside.addRect(r);
            QPainterPath inside;
            inside.addRoundedRect(r, Radius::medium, Radius::medium);
            p.fillPath(outside.subtracted(inside), ground.ink);
        }
        paintRoundedPanel(p, r, Radius::medium, Qt::transparent, t.stroke, kHairline);
    }

    // Paints the frame once into each corner square and edge strip (in device pixels, so the
    // pieces land on the same pixels as direct painting at any ratio). A card too small for
    // the pieces keeps none and paints directly.
    void cutPieces() {
        m_pieces.clear();
        const qreal dpr = m_key.dpr;
        const int w = static_cast<int>(std::ceil(width() * dpr));
        const int h = static_cast<int>(std::ceil(height() * dpr));
        const int c = static_cast<int>(std::ceil((Radius::medium + 1) * dpr));
        const int e = static_cast<int>(std::ceil(2 * dpr));
        if (w < 2 * c + 1 || h < 2 * c + 1) {
            return;
        }
        std::vector<QRect> device = {
            {0,     0,     c,         c},
            {w - c, 0,     c,         c},
            {0,     h - c, c,         c},
            {w - c, h - c, c,         c},
            {c,     0,     w - 2 * c, e},
            {c,     h - e, w - 2 * c, e},
        };
        // The side strips in short bands: the raster engine hands an image taller than ~96 rows
        // to its thread pool, and over the live spectrum these are drawn 25 times a second, where
        // waking the pool costs more than the few pixels.
        for (int top = c; top < h - c; top += kStripBandRows) {
            const int rows = std::min(kStripBandRows, h - c - top);
            device.emplace_back(0, top, e, rows);
            device.emplace_back(w - e, top, e, rows);
        }
        for (const QRect& d : device) {
            Piece piece;
            piece.image = QImage(d.size(), QImage::Format_ARGB32_Premultiplied);
            piece.image.setDevicePixelRatio(dpr);
            piece.image.fill(Qt::transparent);
            {
                QPainter ip(&piece.image);
                ip.translate(-d.left() / dpr, -d.top() / dpr);
                paintFrame(ip, *m_key.theme, *m_key.ground);
            }
            piece.at = QPointF(d.left() / dpr, d.top() / dpr);
            piece.area =
                QRectF(piece.at, QSizeF(d.width() / dpr, d.height() / dpr)).toAlignedRect();
            m_pieces.push_back(std::move(piece));
        }
    }

    bool m_mask;
    Key m_key;
    std::vector<Piece> m_pieces;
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
