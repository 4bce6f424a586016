// SPDX-License-Identifier: MIT
#include "ui/design/layouts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QWidget>

namespace {

double heightAt(QLayoutItem* item, double width) {
    if (item->hasHeightForWidth()) {
        return item->heightForWidth(int(std::floor(width)));
    }
    return item->sizeHint().height();
}

// The height a stacked item asks for when it gets its own height: never below its minimum, so
// the cell it is given holds it whole.
double ownHeightAt(QLayoutItem* item, double width) {
    return std::max(heightAt(item, width), double(item->minimumSize().height()));
}

// Rounds the edges, not the size: two cells that split a height in halves of x.5 would each
// round up and the second would end a pixel below the column.
QRect toRect(const QRectF& r) {
    const int left = int(std::lround(r.left()));
    const int top = int(std::lround(r.top()));
    return QRect(QPoint(left, top),
                 QSize(int(std::lround(r.right())) - left, int(std::lround(r.bottom())) - top));
}

// Puts an item into its cell anchored at the top-left corner. A widget that cannot grow to the
// cell keeps its own size there; QWidgetItem on its own would centre it in the cell, so a short
// card beside a tall one would float in the middle of the row. A widget never reaches past the
// bottom of its cell, even below its minimum height: stacked under a share of a short window,
// the leading card would otherwise run over the trailing one. Its content gives way instead.
void placeAtTopLeading(QLayoutItem* item, const QRect& cell) {
    QWidget* widget = item->widget();
    if (widget == nullptr) {
        item->setGeometry(cell);
        return;
    }
    if (item->isEmpty()) {
        return;
    }
    const QSizePolicy policy = widget->sizePolicy();
    const QSize minimum = item->minimumSize();
    const QSize maximum = widget->maximumSize();
    int w = cell.width();
    if (!(policy.horizontalPolicy() & QSizePolicy::GrowFlag)) {
        w = std::min(w, item->sizeHint().width());
    }
    w = std::max(std::min(w, maximum.width()), minimum.width());
    int h = cell.height();
    if (!(policy.verticalPolicy() & QSizePolicy::GrowFlag)) {
        h = std::min(h, int(std::ceil(heightAt(item, w))));
    }
    h = std::min(std::max(std::min(h, maximum.height()), minimum.height()), cell.height());
    widget->setGeometry(cell.x(), cell.y(), w, h);
}

}  // namespace

// --- SplitColumns ---

SplitColumns::SplitColumns(double leadingMin, double trailingMin, double trailingIdeal,
                           double spacing, double stackedLeadingShare, QWidget* parent)
    : QLayout(parent),
      m_spec{leadingMin, trailingMin, trailingIdeal, spacing, stackedLeadingShare} {
    setContentsMargins(0, 0, 0, 0);
}

SplitColumns::~SplitColumns() {
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void SplitColumns::setSplitsHeight(bool splits) {
    if (splits != m_splitsHeight) {
        m_splitsHeight = splits;
        invalidate();
    }
}

void SplitColumns::setStackedLeadingShare(double share) {
    if (share != m_spec.stackedLeadingShare) {
        m_spec.stackedLeadingShare = share;
        invalidate();
    }
}

bool SplitColumns::isSideBySide() const {
    return splitIsSideBySide(m_spec, contentsRect().width());
}

void SplitColumns::addItem(QLayoutItem* item) {
    m_items.push_back(item);
}
int SplitColumns::count() const {
    return int(m_items.size());
}

QLayoutItem* SplitColumns::itemAt(int index) const {
    return index >= 0 && index < count() ? m_items[size_t(index)] : nullptr;
}

QLayoutItem* SplitColumns::takeAt(int index) {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    QLayoutItem* item = m_items[size_t(index)];
    m_items.erase(m_items.begin() + index);
    return item;
}

QSize SplitColumns::sizeHint() const {
    if (count() != 2) {
        return QSize(0, 0);
    }
    const QSizeF s = splitSizeThatFits(
        m_spec, count(), std::nullopt, std::nullopt,
        [this](double w) { return ownHeightAt(m_items[0], w); },
        [this](double w) { return ownHeightAt(m_items[1], w); });
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

QSize SplitColumns::minimumSize() const {
    if (count() != 2) {
        return QSize(0, 0);
    }
    // Stacked, the pair needs only the wider of the two minimum widths.
    const int w = std::max(m_items[0]->minimumSize().width(), m_items[1]->minimumSize().width());
    return QSize(w, 0);
}

int SplitColumns::heightForWidth(int width) const {
    const QSizeF s = splitSizeThatFits(
        m_spec, count(), double(width), std::nullopt,
        [this](double w) { return ownHeightAt(m_items[0], w); },
        [this](double w) { return ownHeightAt(m_items[1], w); });
    return int(std::ceil(s.height()));
}

Qt::Orientations SplitColumns::expandingDirections() const {
    Qt::Orientations out;
    for (QLayoutItem* item : m_items) {
        out |= item->expandingDirections();
    }
    return out;
}

void SplitColumns::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const auto placement = splitPlace(
        m_spec, count(), QRectF(contentsRect()), m_splitsHeight,
        [this](double w) { return ownHeightAt(m_items[0], w); },
        [this](double w) { return ownHeightAt(m_items[1], w); });
    if (!placement) {
        return;
    }
    placeAtTopLeading(m_items[0], toRect(placement->leading));
    placeAtTopLeading(m_items[1], toRect(placement->trailing));
}

// --- FlowRow ---

FlowRow::FlowRow(double spacing, double lineSpacing, QWidget* parent)
    : QLayout(parent), m_spec{spacing, lineSpacing} {
    setContentsMargins(0, 0, 0, 0);
}

FlowRow::~FlowRow() {
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowRow::addItem(QLayoutItem* item) {
    m_items.push_back(item);
}
int FlowRow::count() const {
    return int(m_items.size());
}

QLayoutItem* FlowRow::itemAt(int index) const {
    return index >= 0 && index < count() ? m_items[size_t(index)] : nullptr;
}

QLayoutItem* FlowRow::takeAt(int index) {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    QLayoutItem* item = m_items[size_t(index)];
    m_items.erase(m_items.begin() + index);
    return item;
}

std::vector<QLayoutItem*> FlowRow::shownItems() const {
    std::vector<QLayoutItem*> shown;
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty()) {
            shown.push_back(item);
        }
    }
    return shown;
}

std::vector<FlowItem> FlowRow::flowItems(const std::vector<QLayoutItem*>& items) {
    std::vector<FlowItem> out;
    out.reserve(items.size());
    for (QLayoutItem* item : items) {
        out.push_back({double(item->sizeHint().width()),
                       [item](double w) { return QSizeF(w, heightAt(item, w)); }});
    }
    return out;
}

QSize FlowRow::sizeHint() const {
    const QSizeF s = flowSizeThatFits(m_spec, flowItems(shownItems()), std::nullopt);
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

QSize FlowRow::minimumSize() const {
    int w = 0;
    for (QLayoutItem* item : shownItems()) {
        w = std::max(w, item->minimumSize().width());
    }
    return QSize(w, 0);
}

int FlowRow::heightForWidth(int width) const {
    return int(
        std::ceil(flowSizeThatFits(m_spec, flowItems(shownItems()), double(width)).height()));
}

void FlowRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const std::vector<QLayoutItem*> shown = shownItems();
    const auto frames = flowPlace(m_spec, flowItems(shown), QRectF(contentsRect()));
    for (size_t i = 0; i < shown.size(); ++i) {
        shown[i]->setGeometry(toRect(frames[i]));
    }
}
