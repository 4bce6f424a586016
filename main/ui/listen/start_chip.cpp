// SPDX-License-Identifier: MIT
#include "ui/listen/start_chip.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "ui/design/icons.h"
#include "ui/design/layout_rules.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"

namespace {
// These three spacings are used by both sizeHint() and paintEvent(), so the measured width and the
// painted positions agree only while both add them up in the same order.
constexpr double kPadX = 12;
constexpr double kPadY = 6;
constexpr double kGap = 6;
}  // namespace

StartChip::StartChip(const QString& title, const QString& detail, const QColor& colour,
                     QWidget* parent)
    : DesignButton(parent), m_title(title), m_detail(detail), m_colour(colour) {
    setToolTip(QString());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Adds up the same run that paintEvent() walks: padding, icon, gap, title, then a second gap only
// when there is a detail. The height comes from the title's font alone. Both are rounded up, so
// 87.2 becomes 88 and the text is not cut by a fraction.
QSize StartChip::sizeHint() const {
    double w = kPadX * 2 + iconBox(9) + kGap
               + QFontMetricsF(TypeScale::captionStrong()).horizontalAdvance(m_title);
    if (!m_detail.isEmpty()) {
        w += kGap + QFontMetricsF(TypeScale::caption()).horizontalAdvance(m_detail);
    }
    const double h = QFontMetricsF(TypeScale::captionStrong()).height() + 2 * kPadY;
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

StartChipRow::StartChipRow(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StartChipRow::addChip(StartChip* chip) {
    chip->setParent(this);
    // Changing a widget's parent hides it, so the chip has to be shown again.
    chip->show();
    m_chips.push_back(chip);
    updateGeometry();
    // A new chip need not change the row's size, in which case no resize event would position it.
    place();
}

std::vector<QRect> StartChipRow::frames(int width) const {
    std::vector<FlowItem> items;
    items.reserve(m_chips.size());
    for (const StartChip* chip : m_chips) {
        const QSize s = chip->sizeHint();
        // A chip keeps its size whatever it is offered: it is never squeezed below its text.
        items.push_back({double(s.width()), [s](double) { return QSizeF(s); }});
    }
    const FlowRowSpec spec{Space::xs, Space::xs};
    // Indexed by chip, not by line, so place() and other callers can match each frame to m_chips
    // by position.
    std::vector<QRect> out(m_chips.size());
    double y = 0;
    for (const FlowRowRow& line : flowArrange(spec, items, width)) {
        // Half of the spare width goes on the left: a 260 wide line in 300 starts at 20. A line
        // wider than the row starts at 0 rather than at a negative x.
        double x = std::max(0.0, (width - line.width) / 2);
        for (const int i : line.items) {
            const QSize s = m_chips[size_t(i)]->sizeHint();
            out[size_t(i)] =
                QRect(int(std::lround(x)), int(std::lround(y + (line.height - s.height()) / 2)),
                      s.width(), s.height());
            x += s.width() + spec.spacing;
        }
        y += line.height + spec.lineSpacing;
    }
    return out;
}

// The preferred size is all chips on one line. The gap is added before each chip but the first:
// widths 100, 80 and 60 with gaps of 8 give 256.
QSize StartChipRow::sizeHint() const {
    int w = 0;
    int h = 0;
    for (const StartChip* chip : m_chips) {
        w += chip->sizeHint().width() + (w > 0 ? static_cast<int>(Space::xs) : 0);
        h = std::max(h, chip->sizeHint().height());
    }
    return {w, h};
}

// The widest chip sets the minimum, since wrapping can put each chip on its own line but cannot
// narrow one.
QSize StartChipRow::minimumSizeHint() const {
    int w = 0;
    int h = 0;
    for (const StartChip* chip : m_chips) {
        w = std::max(w, chip->sizeHint().width());
        h = std::max(h, chip->sizeHint().height());
    }
    return {w, h};
}

int StartChipRow::heightForWidth(int width) const {
    int bottom = 0;
    for (const QRect& r : frames(width)) {
        // QRect::bottom() is the last row inside the rectangle, so a chip 26 high at y 0 has
        // bottom 25 and needs 26. With no chips the height stays 0.
        bottom = std::max(bottom, r.bottom() + 1);
    }
    return bottom;
}

void StartChipRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void StartChipRow::place() {
    const std::vector<QRect> at = frames(width());
    for (size_t i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setGeometry(at[i]);
    }
}

QPainterPath StartChip::shape() const {
    QPainterPath path;
    const QRectF r = rect();
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    return path;
}

void StartChip::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& t = themeFor(this);
    const QRectF r = rect();
    paintRoundedPanel(painter, r, r.height() / 2, withOpacity(m_colour, 0.12),
                      withOpacity(m_colour, 0.35), 1);
    double x = kPadX;
    const double box = iconBox(9);
    Icons::paint(painter, QRectF(x, (r.height() - box) / 2, box, box), u"play.fill", m_colour,
                 IconWeight::Bold);
    x += box + kGap;
    const double tw = QFontMetricsF(TypeScale::captionStrong()).horizontalAdvance(m_title);
    // The rectangle is one pixel wider than the measured title, but x moves on by the measured
    // width alone, which keeps the detail where sizeHint() counted it.
    paintTextLine(painter, QRectF(x, 0, tw + 1, r.height()), m_title, TypeScale::captionStrong(),
                  t.textPrimary);
    x += tw + kGap;
    if (!m_detail.isEmpty()) {
        paintTextLine(painter, QRectF(x, 0, r.width() - x, r.height()), m_detail,
                      TypeScale::caption(), t.textDim);
    }
    // Painted last so that it lies over the panel, icon and text, with the panel's corner radius.
    paintStateOverlay(painter, r.height() / 2);
}
