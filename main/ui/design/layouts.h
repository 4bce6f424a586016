// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QAbstractButton>
#include <QLayout>
#include <QLineEdit>

#include "ui/design/design_geometry.h"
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

// The search field's clear button: the filled x glyph, drawn as vectors so it stays sharp.
class SearchClearButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SearchClearButton(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A search field with a placeholder: a rounded field with the search glyph before the text, in
// the look of the painted controls beside it. The owner holds the text: setBoundText() from
// outside replaces the field's text only when it differs (so typing is never disturbed), and
// every change the user makes is reported through textEdited.
class SearchField : public QLineEdit {
    Q_OBJECT

public:
    explicit SearchField(const QString& prompt, QWidget* parent = nullptr);

    // Updates the field from the bound text.
    void setBoundText(const QString& text);

    SearchFieldGeometry geometryNow() const { return searchFieldGeometry(width(), height()); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAbstractButton* clearButton() const { return m_clear; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showClearButton();

    SearchClearButton* m_clear;
};
