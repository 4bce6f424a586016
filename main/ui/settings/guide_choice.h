// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include "ui/design/buttons.h"

// One choice of the first-run guide's last step: a wide row button on a faint rounded ground
// with the symbol, a title and a subtitle, and a chevron at the trailing edge. The whole row
// takes the click.
class GuideChoice : public DesignButton {
    Q_OBJECT

public:
    GuideChoice(const QString& symbol, const QString& title, const QString& subtitle,
                QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QPainterPath shape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QString m_title;
    QString m_subtitle;
};
