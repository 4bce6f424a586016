// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QColor>

#include "ui/design/buttons.h"

// A quick-start chip: a small play symbol, the title and an optional dim detail on a capsule
// tinted with the band's colour. Never narrower than what it shows.
class StartChip : public DesignButton {
    Q_OBJECT

public:
    StartChip(const QString& title, const QString& detail, const QColor& colour,
              QWidget* parent = nullptr);
    QString title() const { return m_title; }
    QString detail() const { return m_detail; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QPainterPath shape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_detail;
    QColor m_colour;
};

// A row of quick-start chips, each whole with its detail: where the width is too narrow for them
// all on one line, the row wraps onto further lines, 8 apart, each line centred. Its height
// follows its width.
class StartChipRow : public QWidget {
    Q_OBJECT

public:
    explicit StartChipRow(QWidget* parent = nullptr);
    void addChip(StartChip* chip);
    const std::vector<StartChip*>& chips() const { return m_chips; }
    // The chips' frames at a width, in order.
    std::vector<QRect> frames(int width) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    std::vector<StartChip*> m_chips;
};
