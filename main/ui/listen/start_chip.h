// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>

#include "ui/design/buttons.h"

// A quick-start chip: a small play symbol, the title and an optional dim detail on a capsule
// tinted with the band's colour.
class StartChip : public DesignButton {
    Q_OBJECT

public:
    StartChip(const QString& title, const QString& detail, const QColor& colour,
              QWidget* parent = nullptr);
    QString title() const { return m_title; }
    QString detail() const { return m_detail; }
    QSize sizeHint() const override;
    QPainterPath shape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_detail;
    QColor m_colour;
};
