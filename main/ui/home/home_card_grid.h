// SPDX-License-Identifier: MIT
#pragma once

// A grid with adaptive columns: as many as fit the width, each between a minimum and a maximum
// width, the cells centred across; rows as tall as their tallest cell.

#include <vector>

#include <QWidget>

class HomeCardGrid : public QWidget {
    Q_OBJECT

public:
    HomeCardGrid(double minColumn, double maxColumn, double spacing, QWidget* parent = nullptr);

    void addCard(QWidget* card);
    int columnsFor(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    double m_min;
    double m_max;
    double m_spacing;
    std::vector<QWidget*> m_cards;
};
