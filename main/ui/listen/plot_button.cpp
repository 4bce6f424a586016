// SPDX-License-Identifier: MIT
#include "ui/listen/plot_button.h"

#include <QPainter>

#include "ui/design/icons.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"

PlotButton::PlotButton(const QString& symbol, const QString& text, QSize frame, QWidget* parent)
    : DesignButton(parent), m_symbol(symbol), m_frame(frame) {
    QAbstractButton::setText(text);
    setFixedSize(frame);
}

void PlotButton::setText(const QString& text) {
    QAbstractButton::setText(text);
    update();
}

void PlotButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& t = themeFor(this);
    QColor colour = t.textDim;
    if (!isEnabled())
        colour = t.textFaint;
    const QRectF box = rect();
    if (!m_symbol.isEmpty()) {
        const double side = iconBox(11);
        Icons::paint(painter,
                     QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                     m_symbol, colour, IconWeight::Semibold);
    } else {
        paintTextLine(painter, box, text(), designFont(11, QFont::Medium, true), colour,
                      Qt::AlignCenter);
    }
    paintStateOverlay(painter, 4);
}
