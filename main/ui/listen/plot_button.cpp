// SPDX-License-Identifier: MIT
#include "ui/listen/plot_button.h"

#include <QPainter>

#include "ui/design/icons.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"

// Draws a small fixed-size button, its symbol or else its text, through a cached face whose key
// carries the text, the button's state and the theme, with QAbstractButton holding the text that
// paintEvent() reads back.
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
    const Theme& t = themeFor(this);
    // Whatever can change the face has to be in this key; the symbol is left out because only the
    // constructor sets it. An enabled, hovered button "Fit" gives "Fit|1010|" and the theme's
    // address. The one arg() call fills all places at once, so a "%2" inside the text stays as it
    // is.
    const QString key = QStringLiteral("%1|%2%3%4%5|%6")
                            .arg(text(), QString::number(isEnabled()), QString::number(isDown()),
                                 QString::number(m_hovered), QString::number(showsFocusRing()),
                                 QString::number(reinterpret_cast<quintptr>(&t)));
    m_face.draw(painter, size(), key, [this, &t](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = isEnabled() ? t.textDim : t.textFaint;
        const QRectF box = rect();
        // A symbol wins over the text, which then goes unpainted.
        if (!m_symbol.isEmpty()) {
            const double side = iconBox(11);
            Icons::paint(
                p, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                m_symbol, colour, IconWeight::Semibold);
        } else {
            paintTextLine(p, box, text(), designFont(11, QFont::Medium, true), colour,
                          Qt::AlignCenter);
        }
        paintStateOverlay(p, 4);
    });
}
