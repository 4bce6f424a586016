// SPDX-License-Identifier: MIT
#include "ui/design/icon_tile.h"

#include <cmath>

#include <QPainter>

#include "ui/design/design_geometry.h"
#include "ui/design/icons.h"

// Draws one symbol in one colour in a square whose side is fixed at construction from the tile
// size, so the setters only schedule a repaint, and only when the value differs.
IconTile::IconTile(const QString& symbol, const QColor& color, TileSize size, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_color(color), m_size(size) {
    setFixedSize(sizeHint());
}

void IconTile::setSymbol(const QString& symbol) {
    if (symbol == m_symbol) {
        return;
    }
    m_symbol = symbol;
    update();
}

void IconTile::setColor(const QColor& color) {
    if (color == m_color) {
        return;
    }
    m_color = color;
    update();
}

QSize IconTile::sizeHint() const {
    // Rounded up so that a fractional side is not cut off.
    const int side = int(std::ceil(iconTileGeometry(m_size).side));
    return QSize(side, side);
}

void IconTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Icons::paint(p, iconTileGeometry(m_size).iconBox, m_symbol, m_color);
}
