// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QLayout>

#include "ui/design/layout_rules.h"

// A layout for exactly two widgets: side by side when the width allows (the trailing one between
// its minimum and ideal width, the leading one taking the rest), otherwise one above the other.
// With any other number of items it places nothing and asks for no space.
//
// Qt always hands a layout a height. By default a stacked pair splits it (the leading widget gets
// stackedLeadingShare); with setSplitsHeight(false), as inside a scroll area, stacked widgets get
// their own heights instead.
class SplitColumns : public QLayout {
    Q_OBJECT

public:
    SplitColumns(double leadingMin, double trailingMin, double trailingIdeal,
                 double spacing = Space::m, double stackedLeadingShare = 0.58,
                 QWidget* parent = nullptr);
    ~SplitColumns() override;

    const SplitColumnsSpec& spec() const { return m_spec; }
    void setSplitsHeight(bool splits);
    // The leading widget's share of a stacked pair's height, for a screen that adapts it to what
    // the leading widget holds.
    void setStackedLeadingShare(double share);
    bool isSideBySide() const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;

private:
    SplitColumnsSpec m_spec;
    bool m_splitsHeight = true;
    std::vector<QLayoutItem*> m_items;
};

// A layout that places widgets left to right at their ideal widths and wraps them onto further
// rows; a widget shorter than its row is centred vertically. Used for rows of chips.
class FlowRow : public QLayout {
    Q_OBJECT

public:
    explicit FlowRow(double spacing = Space::xs, double lineSpacing = Space::xs,
                     QWidget* parent = nullptr);
    ~FlowRow() override;

    const FlowRowSpec& spec() const { return m_spec; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& rect) override;

private:
    // The items that take part: hidden widgets take no place and leave no gap.
    std::vector<QLayoutItem*> shownItems() const;
    static std::vector<FlowItem> flowItems(const std::vector<QLayoutItem*>& items);

    FlowRowSpec m_spec;
    std::vector<QLayoutItem*> m_items;
};
