// SPDX-License-Identifier: MIT
#include "ui/listen/start_chip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "ui/design/icons.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"

namespace {
constexpr double kPadX = 12;
constexpr double kPadY = 6;
constexpr double kGap = 6;
}  // namespace

StartChip::StartChip(const QString& title, const QString& detail, const QColor& colour,
                     QWidget* parent)
    : DesignButton(parent), m_title(title), m_detail(detail), m_colour(colour) {
    setToolTip(QString());
}

QSize StartChip::sizeHint() const {
    double w = kPadX * 2 + iconBox(9) + kGap
               + QFontMetricsF(TypeScale::captionStrong()).horizontalAdvance(m_title);
    if (!m_detail.isEmpty()) {
        w += kGap + QFontMetricsF(TypeScale::caption()).horizontalAdvance(m_detail);
    }
    const double h = QFontMetricsF(TypeScale::captionStrong()).height() + 2 * kPadY;
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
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
    if (!m_detail.isEmpty()) {
        paintTextLine(painter, QRectF(x, 0, r.width() - x, r.height()), m_detail,
                      TypeScale::caption(), t.textDim);
    }
    paintStateOverlay(painter, r.height() / 2);
}
