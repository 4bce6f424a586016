// SPDX-License-Identifier: MIT
#include "ui/home/home_card_grid.h"

#include <algorithm>
#include <cmath>

// Places its cards by hand, without a QLayout. Adding a card or resizing the grid runs place(),
// which sets the cards' geometry, while a parent layout asks heightForWidth() how tall that result
// will be. Both work out columns, cell width and row heights in the same way, so a change to one
// has to be made in the other, or the reserved height stops matching the rows.
HomeCardGrid::HomeCardGrid(double minColumn, double maxColumn, double spacing, QWidget* parent)
    : QWidget(parent), m_min(minColumn), m_max(maxColumn), m_spacing(spacing) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void HomeCardGrid::addCard(QWidget* card) {
    card->setParent(this);
    m_cards.push_back(card);
    updateGeometry();
    place();
}

int HomeCardGrid::columnsFor(int width) const {
    // n columns need n * m_min plus n - 1 gaps, hence the spacing on both sides of the division.
    // With a minimum of 250 and a gap of 10, a width of 800 gives 810 / 260, so 3. The floor of
    // one keeps the callers from dividing by zero on a narrow grid.
    return std::max(1, static_cast<int>((width + m_spacing) / (m_min + m_spacing)));
}

int HomeCardGrid::heightForWidth(int width) const {
    if (m_cards.empty()) {
        return 0;
    }
    const int columns = columnsFor(width);
    const double cw = std::min(m_max, (width - (columns - 1) * m_spacing) / columns);
    double height = 0;
    for (size_t start = 0; start < m_cards.size(); start += columns) {
        int row = 0;
        for (size_t i = start; i < std::min(m_cards.size(), start + columns); ++i) {
            const QWidget* c = m_cards[i];
            row = std::max(
                row, c->hasHeightForWidth() ? c->heightForWidth(int(cw)) : c->sizeHint().height());
        }
        height += row + (start > 0 ? m_spacing : 0);
    }
    return static_cast<int>(std::ceil(height));
}

QSize HomeCardGrid::sizeHint() const {
    const int w = static_cast<int>(m_max * 2 + m_spacing);
    return {w, heightForWidth(w)};
}

QSize HomeCardGrid::minimumSizeHint() const {
    return {static_cast<int>(m_min), 0};
}

void HomeCardGrid::resizeEvent(QResizeEvent* /*event*/) {
    place();
}

void HomeCardGrid::place() {
    if (m_cards.empty()) {
        return;
    }
    const int columns = columnsFor(width());
    const double cw = std::min(m_max, (width() - (columns - 1) * m_spacing) / columns);
    const double used = columns * cw + (columns - 1) * m_spacing;
    // At 500 wide with columns of 250 to 380 and a gap of 10, one column fits, capped at 380, so
    // 60 stay free on each side.
    const double left = (width() - used) / 2;
    double y = 0;
    for (size_t start = 0; start < m_cards.size(); start += columns) {
        const size_t end = std::min(m_cards.size(), start + columns);
        int row = 0;
        for (size_t i = start; i < end; ++i) {
            const QWidget* c = m_cards[i];
            row = std::max(
                row, c->hasHeightForWidth() ? c->heightForWidth(int(cw)) : c->sizeHint().height());
        }
        for (size_t i = start; i < end; ++i) {
            const double x = left + (i - start) * (cw + m_spacing);
            // Rounding happens only here, so fractions do not add up from card to card.
            m_cards[i]->setGeometry(QRect(int(std::round(x)), int(std::round(y)), int(cw), row));
        }
        y += row + m_spacing;
    }
}
