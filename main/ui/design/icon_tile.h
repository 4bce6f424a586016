// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QWidget>

#include "ui/design/tokens.h"

// A symbol at 0.56 x the tile side, in `color`, centred in a square of the tile side. No
// background.
class IconTile : public QWidget {
    Q_OBJECT

public:
    IconTile(const QString& symbol, const QColor& color, TileSize size = TileSize::Regular,
             QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setColor(const QColor& color);
    QString symbol() const { return m_symbol; }
    TileSize tileSize() const { return m_size; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QColor m_color;
    TileSize m_size;
};
