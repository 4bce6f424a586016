// SPDX-License-Identifier: MIT
#include "ui/listen/listen_column_layout.h"

#include <QWidget>
#include <QWidgetItem>

#include "ui/listen/listen_layout_rules.h"

using namespace listen_layout;

ListenColumnLayout::ListenColumnLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    // Together with the zero minimumSize() this keeps the layout from forcing a minimum size on
    // its widget.
    setSizeConstraint(QLayout::SetNoConstraint);
}

ListenColumnLayout::~ListenColumnLayout() {
    for (Section& s : m_items) {
        // The layout owns the items, not the widgets: deleting a QWidgetItem leaves its widget to
        // its parent.
        delete s.item;
    }
}

void ListenColumnLayout::addSection(const QString& name, QWidget* widget) {
    addChildWidget(widget);
    m_items.push_back({name, new QWidgetItem(widget)});
    invalidate();
}

void ListenColumnLayout::addItem(QLayoutItem* item) {
    // Items added this way have no name, so they are stacked at their own height and never taken
    // for the card.
    m_items.push_back({QString(), item});
}

QLayoutItem* ListenColumnLayout::itemAt(int index) const {
    if (index < 0 || index >= count()) {
        // Qt walks a layout by counting up until it gets null, so an index past the end must be
        // answered this way.
        return nullptr;
    }
    return m_items[static_cast<size_t>(index)].item;
}

QLayoutItem* ListenColumnLayout::takeAt(int index) {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    QLayoutItem* item = m_items[static_cast<size_t>(index)].item;
    // Ownership passes to the caller; without the erase the destructor would delete the item
    // again.
    m_items.erase(m_items.begin() + index);
    return item;
}

QSize ListenColumnLayout::sizeHint() const {
    int w = 0;
    for (const Section& s : m_items) {
        w = std::max(w, s.item->sizeHint().width());
    }
    // The widest section plus padding on both sides: 320 gives 352. The height is a fixed
    // preference, as the card takes up whatever is left.
    return {w + 2 * static_cast<int>(kPadding), 600};
}

double ListenColumnLayout::sectionHeight(const QLayoutItem* item, int width) const {
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

// Adds up the shown sections other than the one asked about, measures that one separately, and
// leaves the verdict to helperFits(). The card is only noted as present, because its height is not
// its own. Nothing is changed, so this can be asked before the section is shown.
bool ListenColumnLayout::sectionFits(const QString& name, const QSize& size) const {
    const QString hide = qEnvironmentVariable("SONDRELIX_DEBUG_HIDE");
    const int inner = std::max(0, size.width() - 2 * static_cast<int>(kPadding));
    double measured = 0;
    double own = 0;
    int others = 0;
    bool card = false;
    for (const Section& s : m_items) {
        const QWidget* w = s.item->widget();
        if (s.name == name) {
            // The widget itself: its layout item counts a hidden widget as empty, and the section
            // asked about is usually hidden.
            if (w != nullptr) {
                own = w->hasHeightForWidth() ? w->heightForWidth(inner) : w->sizeHint().height();
            }
            continue;
        }
        if (w == nullptr || w->isHidden() || hidden(hide, s.name)) {
            continue;
        }
        ++others;
        if (s.name == QStringLiteral("card")) {
            card = true;
        } else {
            measured += sectionHeight(s.item, inner);
        }
    }
    return helperFits(size.height(), measured, others, own, card);
}

// Works in two passes, because the card's height depends on the sections below it as well as
// above: the first measures the others and counts what is shown, the second places them from the
// top.
void ListenColumnLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QString hide = qEnvironmentVariable("SONDRELIX_DEBUG_HIDE");
    const int inner = std::max(0, rect.width() - 2 * static_cast<int>(kPadding));
    std::vector<bool> shown(m_items.size());
    double measured = 0;
    int n = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const Section& s = m_items[i];
        QWidget* w = s.item->widget();
        // Kept for the second pass, so both agree on what takes up space.
        shown[i] = w != nullptr && !w->isHidden() && !hidden(hide, s.name);
        if (!shown[i]) {
            continue;
        }
        ++n;
        // The card is counted in n but not measured, since its height is the result.
        if (s.name != QStringLiteral("card")) {
            measured += sectionHeight(s.item, inner);
        }
    }
    m_lastCard = cardHeight(rect.height(), measured, n);
    double y = rect.top() + kPadding;
    for (size_t i = 0; i < m_items.size(); ++i) {
        QLayoutItem* item = m_items[i].item;
        if (!shown[i]) {
            // Left out for a screenshot: no place and nothing drawn.
            if (item->widget() != nullptr && !item->widget()->isHidden()) {
                // Parked with no size below the bottom edge, because the widget is not hidden and
                // would otherwise keep its old place.
                item->setGeometry(QRect(rect.left(), rect.bottom() + 1, 0, 0));
            }
            continue;
        }
        double h = 0;
        if (m_items[i].name == QStringLiteral("card")) {
            h = m_lastCard;
        } else {
            h = sectionHeight(item, inner);
        }
        item->setGeometry(QRect(rect.left() + static_cast<int>(kPadding), static_cast<int>(y),
                                inner, static_cast<int>(h)));
        // Hidden sections skip this line and so leave no double gap. In a column starting at 0, a
        // section 40 high sits at 16 and the next one at 72.
        y += h + kPadding;
    }
}
