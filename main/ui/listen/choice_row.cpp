// SPDX-License-Identifier: MIT
#include "ui/listen/choice_row.h"

#include <QFontMetricsF>
#include <QPainter>

#include "ui/design/icons.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"

namespace {
constexpr double kSymbol = 15;
}

// The row's height depends on how the explanation wraps, so the size policy announces
// height-for-width and layouts ask heightForWidth() with the real width. That method and
// paintEvent() both take the text column from textRect() and must keep the same fonts and gaps.
ChoiceRow::ChoiceRow(const QString& title, const QString& explanation, QWidget* parent)
    : DesignButton(parent), m_title(title), m_explanation(explanation) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::StrongFocus);
}

void ChoiceRow::setSelected(bool selected) {
    m_selected = selected;
    update();
}

// An empty symbol brings the radio circle back.
void ChoiceRow::setSymbol(const QString& symbol, const QColor& colour) {
    m_symbol = symbol;
    m_colour = colour;
    update();
}

void ChoiceRow::setTitle(const QString& title) {
    m_title = title;
    updateGeometry();
    update();
}

void ChoiceRow::setExplanation(const QString& explanation) {
    m_explanation = explanation;
    // A new text may wrap to another number of lines, so the layout has to ask for the height
    // again; update() alone would only repaint.
    updateGeometry();
    update();
}

QRectF ChoiceRow::textRect(double width) const {
    const double left = iconBox(kSymbol) + Space::xs;
    // Only the left edge and the width carry meaning. The floor of 10 keeps a usable wrap width in
    // a very narrow row.
    return {left, 0, std::max(10.0, width - left), 0};
}

int ChoiceRow::heightForWidth(int width) const {
    const QRectF r = textRect(width);
    const QFontMetricsF title(TypeScale::bodyStrong());
    const QFontMetricsF caption(TypeScale::caption());
    // The huge height puts no limit on the wrapping, so the result is as tall as the whole text.
    const QRectF text = caption.boundingRect(QRectF(0, 0, r.width(), 1e6),
                                             Qt::TextWordWrap | Qt::AlignLeft, m_explanation);
    // Title, a gap of 2, the explanation and 4 below, rounded up so that no fraction is cut off:
    // 17.2 + 2 + 29.5 + 4 = 52.7 gives 53.
    return static_cast<int>(std::ceil(title.height() + 2 + text.height() + 4));
}

QSize ChoiceRow::sizeHint() const {
    return {300, heightForWidth(300)};
}

void ChoiceRow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& t = themeFor(this);
    const double box = iconBox(kSymbol);
    QString symbol = m_symbol;
    QColor colour = m_colour;
    if (symbol.isEmpty()) {
        symbol = m_selected ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle");
        colour = m_selected ? t.teal : t.textDim;
    }
    // Applies to a given symbol's colour as well as to the radio circle.
    if (!isEnabled()) {
        colour = withOpacity(colour, 0.5);
    }
    Icons::paint(painter, QRectF(0, 0, box, box), symbol, colour);
    const QRectF r = textRect(width());
    const QFontMetricsF title(TypeScale::bodyStrong());
    painter.setFont(TypeScale::bodyStrong());
    painter.setPen(isEnabled() ? t.textPrimary : t.textFaint);
    painter.drawText(QRectF(r.left(), 0, r.width(), title.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_title);
    painter.setFont(TypeScale::caption());
    painter.setPen(isEnabled() ? t.textDim : t.textFaint);
    // Starts where heightForWidth() assumes, 2 below the title. The rectangle reaches past the
    // bottom of the row, where the widget clips it.
    painter.drawText(QRectF(r.left(), title.height() + 2, r.width(), height()),
                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_explanation);
    paintStateOverlay(painter, 6);
}
