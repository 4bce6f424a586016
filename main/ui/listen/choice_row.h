// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>

#include "ui/design/buttons.h"

// A row of a choice list in a panel: a radio symbol (or a given one), the title and an
// explanation wrapped over as many lines as it needs. The whole row takes the click.
class ChoiceRow : public DesignButton {
    Q_OBJECT

public:
    ChoiceRow(const QString& title, const QString& explanation, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // Replaces the radio symbol with `symbol` in `colour`.
    void setSymbol(const QString& symbol, const QColor& colour);
    void setTitle(const QString& title);
    void setExplanation(const QString& explanation);
    QString title() const { return m_title; }
    QString explanation() const { return m_explanation; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF textRect(double width) const;

    QString m_title;
    QString m_explanation;
    bool m_selected = false;
    QString m_symbol;
    QColor m_colour;
};
