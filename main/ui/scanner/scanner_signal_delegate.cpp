// SPDX-License-Identifier: MIT
#include "ui/scanner/scanner_signal_delegate.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "core/common/formatters.h"
#include "ui/design/icons.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/scanner/scanner_glyphs.h"
#include "ui/scanner/scanner_signal_model.h"
#include "ui/scanner/scanner_signal_rules.h"
#include "ui/scanner/scanner_text_cache.h"

namespace {

// Works out where the parts of a signal row go, paints them and picks the tooltip for a point.
// parts() is the one source of geometry: paint() feeds it the option's rectangle and toolTipAt()
// the caller's, so a hit test agrees with the pixels as long as both get the same row rectangle.
// Text is measured and drawn through one shared cache, and the fonts and gaps in parts() and
// paint() must change together. The scanning flag and the clock decide between them whether a row
// shows its live marks.
constexpr double kInsetX = 10;
constexpr double kInsetY = 7;
constexpr double kGap = 12;
constexpr double kTile = 36;
constexpr double kButton = 28;
constexpr double kBarsMax = 90;
constexpr double kBarsHeight = 18;

// Built on the first call and not at program start, because a QFont needs the running
// QGuiApplication. The same object then serves later calls, so a later change in what designFont
// returns does not reach it. The other font helpers work alike.
const QFont& frequencyFont() {
    static const QFont f = designFont(14, QFont::DemiBold, true);
    return f;
}
const QFont& smallFont() {
    static const QFont f = designFont(11);
    return f;
}
const QFont& smallMedium() {
    static const QFont f = designFont(11, QFont::Medium);
    return f;
}
const QFont& smallStrong() {
    static const QFont f = designFont(11, QFont::DemiBold);
    return f;
}
const QFont& tinyFont() {
    static const QFont f = designFont(10);
    return f;
}
const QFont& tinyStrong() {
    static const QFont f = designFont(10, QFont::DemiBold);
    return f;
}

QString whenText(const ActiveSignal& s, Timestamp now, bool live) {
    if (live) {
        return QStringLiteral("on air");
    }
    const auto ms = [](Timestamp t) {
        return QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
    };
    return relativeTime(ms(s.lastSeen), ms(now));
}

}  // namespace

ScannerSignalDelegate::ScannerSignalDelegate(const ScannerSignalModel& model,
                                             std::function<Timestamp()> clock, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_clock(std::move(clock)) {}

QSize ScannerSignalDelegate::sizeHint(const QStyleOptionViewItem& /*option*/,
                                      const QModelIndex& /*index*/) const {
    // The spacing is part of the item, 50 + 6 = 56 pt high, and parts() takes it off the bottom
    // again.
    return QSize(320, static_cast<int>(kRowHeight + kRowSpacing));
}

ScannerSignalDelegate::Parts ScannerSignalDelegate::parts(const QRect& itemRect,
                                                          const ActiveSignal& s) const {
    Parts p;
    // A 320 x 56 item at the origin gives a 320 x 50 background and an inner box from (10, 7) to
    // (310, 43). The tile then spans x 10 to 46 and the Listen button x 282 to 310.
    const QRectF r = QRectF(itemRect).adjusted(0, 0, 0, -kRowSpacing);
    p.background = r;
    const QRectF inner = r.adjusted(kInsetX, kInsetY, -kInsetX, -kInsetY);
    p.tile = QRectF(inner.left(), inner.center().y() - kTile / 2, kTile, kTile);
    p.listenButton =
        QRectF(inner.right() - kButton, inner.center().y() - kButton / 2, kButton, kButton);

    const Timestamp now = m_clock();
    // The time is measured in the semi-bold face even for rows that draw it in the regular one.
    // The wider of the two lines sets the block, which is placed leftwards from the button.
    const double rightWidth = std::max(m_text.width(smallStrong(), whenText(s, now, showsLive(s))),
                                       m_text.width(tinyFont(), signalrow::countText(s)));
    p.rightBlock =
        QRectF(p.listenButton.left() - kGap - rightWidth, inner.top(), rightWidth, inner.height());

    // The text block keeps its full width; the bars take what is left, up to 90 pt.
    double first = m_text.width(frequencyFont(), signalrow::frequencyText(s)) + 6
                   + m_text.width(smallFont(), signalrow::bandName(s));
    if (s.isInterference) {
        first += 6 + m_text.width(tinyStrong(), signalrow::kInterference);
    }
    // These branches mirror the second line in paint(): the same texts, fonts and 6 pt gap, or the
    // mode tooltip's area would not match the words on screen.
    const double second = s.isLikelyDigital()
                              ? m_text.width(smallMedium(), signalrow::kDigitalTitle) + 6
                                    + m_text.width(smallFont(), signalrow::kDigitalNote)
                              : m_text.width(smallMedium(), s.mode.friendlyName());
    const double textLeft = p.tile.right() + kGap;
    const double textW = std::max(first, second);
    p.textBlock = QRectF(textLeft, inner.top(), textW, inner.height());
    p.modeLine = QRectF(textLeft, inner.center().y() + 1, second, inner.height() / 2 - 1);

    const double barsRight = p.rightBlock.left() - kGap;
    // If the text ends at x 158 and the right block starts at 210, the bars end at 198 and 198 -
    // (158 + 8 + 12) = 20 pt are free. A crowded row gives a negative figure, which the clamp
    // turns into zero width; paint() and toolTipAt() then skip the bars.
    const double free = barsRight - (p.textBlock.right() + 8 + kGap);
    const double barsW = std::clamp(free, 0.0, kBarsMax);
    p.bars = QRectF(barsRight - barsW, inner.center().y() - kBarsHeight / 2, barsW, kBarsHeight);
    return p;
}

bool ScannerSignalDelegate::showsLive(const ActiveSignal& signal) const {
    return m_scanning && signalrow::isLive(signal, m_clock());
}

QString ScannerSignalDelegate::toolTipAt(const QRect& itemRect, const ActiveSignal& s,
                                         QPointF pos) const {
    // The rectangle and the point must be in the same coordinates. An empty result means there is
    // no tooltip here, and the list then hides the one showing.
    const Parts p = parts(itemRect, s);
    if (p.listenButton.contains(pos)) {
        return QStringLiteral("Listen");
    }
    if (p.modeLine.contains(pos)) {
        return signalrow::modeTooltip(s);
    }
    if (p.bars.width() > 0 && p.bars.contains(pos)) {
        return signalrow::barsTooltip(s);
    }
    return QString();
}

void ScannerSignalDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // The row is looked up in m_model, not through the index's own model, so a row beyond its end
    // has to be turned away before signalAt().
    if (!index.isValid() || index.row() >= m_model.rowCount()) {
        return;
    }
    const ActiveSignal& s = m_model.signalAt(index.row());
    const Theme& theme = themeFor(option.widget);
    const Parts p = parts(option.rect, s);
    const QColor band = theme.color(s.presetID);
    const Timestamp now = m_clock();
    const bool live = showsLive(s);

    // The view hands the same painter to row after row, so the hint, pen and brush set below must
    // be undone; an early return added before restore() would leave the state saved.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (option.state & QStyle::State_MouseOver) {
        QPainterPath bg;
        bg.addRoundedRect(p.background, Radius::medium, Radius::medium);
        painter->fillPath(bg, withOpacity(theme.textPrimary, 0.05));
    }
    // Both states are needed: a selected row in a list without keyboard focus gets no ring.
    if ((option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Selected)) {
        paintFocusRing(*painter, p.background, Radius::medium, theme.accent);
    }

    // An inset of 22% on each side, 7.92 pt of 36, leaves a glyph about 20 pt square.
    paintCachedGlyph(*painter,
                     p.tile.adjusted(kTile * 0.22, kTile * 0.22, -kTile * 0.22, -kTile * 0.22),
                     signalrow::bandSymbol(s), band);
    if (live) {
        painter->setPen(Qt::NoPen);
        // The 8 pt dot sits on the tile's top right corner and reaches 2 pt beyond it, which the
        // row's 7 pt inset leaves room for.
        painter->setBrush(theme.green);
        painter->drawEllipse(QRectF(p.tile.right() - 8 + 2, p.tile.top() - 2, 8, 8));
    }

    // First line: frequency, band, interference.
    const double mid = p.textBlock.center().y();
    // The width is only generous room for the text; the left edge is what places each piece. The
    // two lines split the inner box with a 2 pt gap: for y 7 to 43 they take 7 to 24 and 26 to 43.
    QRectF line1(p.textBlock.left(), p.textBlock.top(), 10'000, mid - 1 - p.textBlock.top());
    const QString freq = signalrow::frequencyText(s);
    m_text.draw(*painter, line1, freq, frequencyFont(), theme.textPrimary);
    line1.setLeft(line1.left() + m_text.width(frequencyFont(), freq) + 6);
    const QString name = signalrow::bandName(s);
    m_text.draw(*painter, line1, name, smallFont(), theme.textDim);
    if (s.isInterference) {
        line1.setLeft(line1.left() + m_text.width(smallFont(), name) + 6);
        m_text.draw(*painter, line1, signalrow::kInterference, tinyStrong(), theme.amber);
    }
    // Second line: the mode, or the digital-network note.
    QRectF line2(p.textBlock.left(), mid + 1, 10'000, p.textBlock.bottom() - mid - 1);
    if (s.isLikelyDigital()) {
        m_text.draw(*painter, line2, signalrow::kDigitalTitle, smallMedium(), theme.amber);
        line2.setLeft(line2.left() + m_text.width(smallMedium(), signalrow::kDigitalTitle) + 6);
        m_text.draw(*painter, line2, signalrow::kDigitalNote, smallFont(), theme.textFaint);
    } else {
        m_text.draw(*painter, line2, s.mode.friendlyName(), smallMedium(), band);
    }

    // Presence bars.
    if (p.bars.width() > 0) {
        painter->setPen(Qt::NoPen);
        const QColor missed = withOpacity(theme.textPrimary, 0.1);
        for (const signalrow::Bar& bar :
             signalrow::presenceBars(s.recent, p.bars.width(), p.bars.height())) {
            // Bars come back relative to their own box, so each is moved to where the box lies in
            // the row.
            painter->setBrush(bar.heard ? band : missed);
            painter->drawRoundedRect(bar.rect.translated(p.bars.topLeft()), 1, 1);
        }
    }

    // When and how strongly.
    const QRectF rb = p.rightBlock;
    const QRectF top(rb.left(), rb.top(), rb.width(), rb.height() / 2 - 1);
    const QRectF bottom(rb.left(), rb.center().y() + 1, rb.width(), rb.height() / 2 - 1);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    if (live) {
        m_text.draw(*painter, top, whenText(s, now, true), smallStrong(), theme.teal, right);
    } else {
        m_text.draw(*painter, top, whenText(s, now, false), smallFont(), theme.textDim, right);
    }
    m_text.draw(*painter, bottom, signalrow::countText(s), tinyFont(), theme.textFaint, right);

    // The Listen button.
    paintRoundedPanel(*painter, p.listenButton, kButton / 2, buttonFace(theme), theme.stroke);
    // Half the icon box is taken off the button's centre in both directions, which centres the
    // glyph whatever size iconBox() gives.
    const QRectF glyph(p.listenButton.center() - QPointF(iconBox(16) / 2, iconBox(16) / 2),
                       QSizeF(iconBox(16), iconBox(16)));
    paintCachedGlyph(*painter, glyph, QStringLiteral("headphones"), theme.textPrimary);
    painter->restore();
}
