// SPDX-License-Identifier: MIT
#include "ui/station/found_row.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "ui/design/icons.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/station/station_tabs_rules.h"

// Paints a found station directly, without child widgets, from the copy that setFound() stores. A
// station without a host disables the button, and paintEvent() reads that state back to dim the
// content. sizeHint() and paintEvent() use the same fonts and spacing, so a change to one needs
// the same change in the other.
FoundRow::FoundRow(const StationStore::Found& found, QWidget* parent) : DesignButton(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFound(found);
}

void FoundRow::setFound(const StationStore::Found& found) {
    m_found = found;
    setEnabled(found.host.has_value());
    setAccessibleName(found.name);
    update();
}

void FoundRow::setDivider(bool divider) {
    m_divider = divider;
    update();
}

QSize FoundRow::sizeHint() const {
    // Top margin, name line, a gap of 1, detail line, bottom margin: the same stack paintEvent()
    // lays out. Rounding up keeps a fractional font height from being cut off.
    const double h = QFontMetricsF(TypeScale::body()).height() + 1
                     + QFontMetricsF(TypeScale::caption()).height() + 2 * Space::s;
    return {300, int(std::ceil(h))};
}

QPainterPath FoundRow::shape() const {
    QPainterPath path;
    path.addRect(QRectF(rect()));
    return path;
}

void FoundRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = themeFor(this);
    if (!isEnabled()) {
        p.setOpacity(0.5);
    }
    const double x0 = Space::s;
    Icons::paint(p, QRectF(x0, (height() - 20) / 2.0, 20, 20), u"radio", theme.teal);
    const double textX = x0 + 20 + Space::s;
    const double nameH = QFontMetricsF(TypeScale::body()).height();
    const QRectF nameBox(textX, Space::s, width() - textX - 40, nameH);
    paintTextLine(p, nameBox, m_found.name, TypeScale::body(), theme.textPrimary);
    paintTextLine(p, nameBox.translated(0, nameH + 1), foundDetail(m_found), TypeScale::caption(),
                  theme.textDim);
    Icons::paint(p, QRectF(width() - Space::s - 14, (height() - 14) / 2.0, 14, 14),
                 u"chevron.right", theme.textFaint);
    // The dimming ends here, so the divider looks the same under enabled and disabled rows.
    p.setOpacity(1);
    if (m_divider) {
        p.setPen(QPen(theme.stroke, 1));
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }
    paintStateOverlay(p, 0);
}
