// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QLayout>
#include <QString>

// The Listen screen's column: named sections stacked from the top with 16 pt padding and
// spacing, each at its own height, and the section named "card" given what is left (at least
// 120, see listen_layout::cardHeight). Sections named in SONDRELIX_DEBUG_HIDE, read at every
// relayout, take no place. The column is cut off at the bottom when it does not fit and never
// raises the window's minimum.
class ListenColumnLayout : public QLayout {
    Q_OBJECT

public:
    explicit ListenColumnLayout(QWidget* parent = nullptr);
    ~ListenColumnLayout() override;

    void addSection(const QString& name, QWidget* widget);
    // The card height of the last layout pass.
    double lastCardHeight() const { return m_lastCard; }
    // Whether the section `name` fits into a column of `size` beside the other shown sections
    // and leaves the card its minimum (see listen_layout::helperFits), shown or not.
    bool sectionFits(const QString& name, const QSize& size) const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override { return {0, 0}; }
    void setGeometry(const QRect& rect) override;

private:
    double sectionHeight(const QLayoutItem* item, int width) const;

    struct Section {
        QString name;
        QLayoutItem* item;
    };
    std::vector<Section> m_items;
    double m_lastCard = 0;
};
