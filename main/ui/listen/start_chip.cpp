// SPDX-License-Identifier: MIT
#include "ui/listen/start_chip.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "ui/design/icons.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/listen/listen_layout_rules.h"

namespace {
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

void StartChip::setCompact(bool compact) {
    if (compact == m_compact) {
        return;
    }
    m_compact = compact;
    setToolTip(compact ? m_detail : QString());
    updateGeometry();
    update();
}

double StartChip::compactWidth() const {
    return kPadX * 2 + iconBox(9) + kGap
           + QFontMetricsF(TypeScale::captionStrong()).horizontalAdvance(m_title);
}

double StartChip::fullWidth() const {
    if (m_detail.isEmpty()) {
        return compactWidth();
    }
    return compactWidth() + kGap + QFontMetricsF(TypeScale::caption()).horizontalAdvance(m_detail);
}

QSize StartChip::sizeHint() const {
    const double w = m_compact ? compactWidth() : fullWidth();
    const double h = QFontMetricsF(TypeScale::captionStrong()).height() + 2 * kPadY;
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

StartChipRow::StartChipRow(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StartChipRow::addChip(StartChip* chip) {
    chip->setParent(this);
    m_chips.push_back(chip);
    updateGeometry();
    place();
}

QSize StartChipRow::sizeHint() const {
    double w = 0;
    int h = 0;
    for (const StartChip* chip : m_chips) {
        w += std::ceil(chip->fullWidth()) + (w > 0 ? Space::xs : 0);
        h = std::max(h, chip->sizeHint().height());
    }
    return {static_cast<int>(std::ceil(w)), h};
}

QSize StartChipRow::minimumSizeHint() const {
    if (m_chips.empty()) {
        return {0, 0};
    }
    return {static_cast<int>(std::ceil(m_chips.front()->compactWidth())), sizeHint().height()};
}

void StartChipRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void StartChipRow::place() {
    std::vector<double> full;
    std::vector<double> compact;
    for (const StartChip* chip : m_chips) {
        full.push_back(std::ceil(chip->fullWidth()));
        compact.push_back(std::ceil(chip->compactWidth()));
    }
    const listen_layout::ChipRowFit fit =
        listen_layout::chipRowFit(full, compact, Space::xs, width());
    double rowWidth = 0;
    for (int i = 0; i < fit.count; ++i) {
        rowWidth += (fit.compact ? compact : full)[size_t(i)] + (i > 0 ? Space::xs : 0);
    }
    double x = std::max(0.0, (width() - rowWidth) / 2);
    for (size_t i = 0; i < m_chips.size(); ++i) {
        StartChip* chip = m_chips[i];
        const bool shown = int(i) < fit.count;
        chip->setCompact(fit.compact);
        if (shown) {
            const QSize s = chip->sizeHint();
            chip->setGeometry(static_cast<int>(std::lround(x)), (height() - s.height()) / 2,
                              s.width(), s.height());
            x += s.width() + Space::xs;
        }
        chip->setVisible(shown);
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
    paintTextLine(painter, QRectF(x, 0, tw + 1, r.height()), m_title, TypeScale::captionStrong(),
                  t.textPrimary);
    x += tw + kGap;
    if (!m_detail.isEmpty() && !m_compact) {
        paintTextLine(painter, QRectF(x, 0, r.width() - x, r.height()), m_detail,
                      TypeScale::caption(), t.textDim);
    }
    paintStateOverlay(painter, r.height() / 2);
}
