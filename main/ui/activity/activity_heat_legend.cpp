// SPDX-License-Identifier: MIT
#include "ui/activity/activity_heat_legend.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "ui/activity/activity_chart_rules.h"
#include "ui/activity/activity_paint.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"

namespace {

// Lays out and paints a legend of two groups, the shade ramp and the two outlined swatches, on one
// line or two. The width helpers add up the same texts, swatches and gaps that paintEvent steps
// through, so a change to one must be made in the other. needsTwoLines compares their sum with the
// width available, and its answer drives the height, the size hint and the painting alike. A
// resize that flips the answer tells the layout to ask for the hint again.
constexpr double kSwatchW = 14, kSwatchH = 10, kSwatchGap = 2, kRadius = 2;
constexpr double kLineGap = 4;

double lineHeight() {
    return std::ceil(QFontMetricsF(TypeScale::caption()).height());
}

// "Quiet", the ramp and "Busy".
double leadingWidth(const QFontMetricsF& fm) {
    return fm.horizontalAdvance(QStringLiteral("Quiet")) + Space::xs + 6 * kSwatchW + 5 * kSwatchGap
           + Space::xs + fm.horizontalAdvance(QStringLiteral("Busy"));
}

// The two outlines with "Not scanned" and "Now".
double trailingWidth(const QFontMetricsF& fm) {
    return kSwatchW + Space::xs + fm.horizontalAdvance(QStringLiteral("Not scanned"))
           + 2 * Space::xs + kSwatchW + Space::xs + fm.horizontalAdvance(QStringLiteral("Now"));
}

}  // namespace

bool HeatLegend::needsTwoLines(double width) {
    const QFontMetricsF fm(TypeScale::caption());
    // The extra Space::xs is the smallest gap allowed between the groups when they share a line.
    return leadingWidth(fm) + Space::xs + trailingWidth(fm) > width;
}

int HeatLegend::heightForWidth(int width) const {
    const double line = lineHeight();
    // The line height is already rounded up, so the cast loses nothing from it: a line of 15 gives
    // 15 or 34.
    return int(needsTwoLines(width) ? 2 * line + kLineGap : line);
}

HeatLegend::HeatLegend(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HeatLegend::setColor(const QColor& color) {
    m_color = color;
    update();
}

QSize HeatLegend::sizeHint() const {
    return {360, heightForWidth(m_twoLines ? 0 : 100000)};
}

void HeatLegend::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool twoLines = needsTwoLines(width());
    // Only a change of line count alters the hint, so other resizes cause no new layout pass.
    if (twoLines != m_twoLines) {
        m_twoLines = twoLines;
        updateGeometry();
    }
}

QSize HeatLegend::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void HeatLegend::paintEvent(QPaintEvent* /*event*/) {
    const Theme& theme = themeFor(this);
    const QColor ink = primaryInk(theme);
    const QFont& font = TypeScale::caption();
    const QFontMetricsF fm(font);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double line = lineHeight();
    const bool twoLines = needsTwoLines(width());
    double mid = line / 2.0;
    // Captures mid by reference, so the outlines follow when mid later moves to the second line.
    const auto swatch = [&](double x) { return QRectF(x, mid - kSwatchH / 2, kSwatchW, kSwatchH); };

    double x = 0;
    paintLeadingText(p, {x, mid}, QStringLiteral("Quiet"), font, theme.textFaint);
    x += fm.horizontalAdvance(QStringLiteral("Quiet")) + Space::xs;
    // paintLeadingText leaves its text pen set, which would outline the ramp swatches.
    p.setPen(Qt::NoPen);
    for (int k = 0; k < 6; ++k) {
        p.setBrush(k == 0 ? withOpacity(ink, 0.06) : withOpacity(m_color, legendOpacity(k)));
        p.drawRoundedRect(swatch(x), kRadius, kRadius);
        // No gap follows the last swatch, which matches the five gaps in leadingWidth.
        x += kSwatchW + (k < 5 ? kSwatchGap : 0);
    }
    x += Space::xs;
    paintLeadingText(p, {x, mid}, QStringLiteral("Busy"), font, theme.textFaint);

    // The trailing group, right-aligned, on the same line when it fits.
    if (twoLines) {
        mid += line + kLineGap;
    }
    const double nowW = fm.horizontalAdvance(QStringLiteral("Now"));
    const double notW = fm.horizontalAdvance(QStringLiteral("Not scanned"));
    // The trailing group is placed from right to left, so each step subtracts the width of the
    // next item before drawing it.
    double right = width() - nowW;
    paintLeadingText(p, {right, mid}, QStringLiteral("Now"), font, theme.textFaint);
    right -= Space::xs + kSwatchW;
    // Without this the outlines would be filled with the last ramp colour.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withOpacity(ink, 0.85), 1.5));
    // Insetting by half the pen width keeps the whole stroke inside the 14 by 10 swatch.
    p.drawRoundedRect(swatch(right).adjusted(0.75, 0.75, -0.75, -0.75), kRadius, kRadius);
    right -= 2 * Space::xs + notW;
    paintLeadingText(p, {right, mid}, QStringLiteral("Not scanned"), font, theme.textFaint);
    right -= Space::xs + kSwatchW;
    p.setPen(QPen(theme.stroke, 1));
    p.drawRoundedRect(swatch(right).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}
