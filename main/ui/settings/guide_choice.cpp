// SPDX-License-Identifier: MIT
#include "ui/settings/guide_choice.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "ui/design/icons.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"

namespace {

// Draws one choice as a single painted button, with no child widgets for its texts or symbols. The
// size hint and the painting both build on these measures and on lineHeight(), so a change to one
// of them moves both together. The height comes from the fonts, while the width is left to the
// layout and goes to the two text lines. The title and subtitle are also set as accessible texts,
// since painted text cannot be read from the widget.
constexpr double kSymbolPt = 18;
constexpr double kSymbolFrame = 28;
constexpr double kChevronPt = 12;
constexpr double kLineGap = 2;

double lineHeight(const QFont& font) {
    // Rounded up so that a line never gets less than its font needs.
    return std::ceil(QFontMetricsF(font).height());
}

}  // namespace

GuideChoice::GuideChoice(const QString& symbol, const QString& title, const QString& subtitle,
                         QWidget* parent)
    : DesignButton(parent), m_symbol(symbol), m_title(title), m_subtitle(subtitle) {
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize GuideChoice::sizeHint() const {
    const double texts =
        lineHeight(TypeScale::headline()) + kLineGap + lineHeight(TypeScale::callout());
    // The taller of symbol and texts decides. With lines of 17 and 15 the texts take 17 + 2 + 15 =
    // 34, more than the symbol's 28.
    const double height = Space::s + std::max(kSymbolFrame, texts) + Space::s;
    return QSize(400, static_cast<int>(std::ceil(height)));
}

QSize GuideChoice::minimumSizeHint() const {
    return QSize(200, sizeHint().height());
}

QPainterPath GuideChoice::shape() const {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Radius::medium, Radius::medium);
    return path;
}

void GuideChoice::paintEvent(QPaintEvent*) {
    const Theme& t = themeFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        p.setOpacity(0.45);
    }
    paintRoundedPanel(p, QRectF(rect()), Radius::medium, t.fill, Qt::transparent);
    const double h = height();
    double x = Space::s;
    const double box = iconBox(kSymbolPt);
    // Centred in a frame of fixed width, so the titles of several rows line up.
    Icons::paint(p, QRectF(x + (kSymbolFrame - box) / 2, (h - box) / 2, box, box), m_symbol,
                 t.accent);
    x += kSymbolFrame + Space::m;

    const double chevronBox = iconBox(kChevronPt);
    const double right = width() - Space::s;
    Icons::paint(p, QRectF(right - chevronBox, (h - chevronBox) / 2, chevronBox, chevronBox),
                 QStringLiteral("chevron.right"), t.textFaint);

    const double titleH = lineHeight(TypeScale::headline());
    const double subH = lineHeight(TypeScale::callout());
    const double top = (h - (titleH + kLineGap + subH)) / 2;
    // What is left between the symbol column and the chevron, less a gap before the chevron.
    const double textW = right - chevronBox - Space::m - x;
    paintTextLine(p, QRectF(x, top, textW, titleH), m_title, TypeScale::headline(), t.textPrimary);
    paintTextLine(p, QRectF(x, top + titleH + kLineGap, textW, subH), m_subtitle,
                  TypeScale::callout(), t.textDim);
    // Undoes the dimming of a disabled row, so the state overlay is painted at full strength.
    p.setOpacity(1);
    paintStateOverlay(p, Radius::medium);
}
