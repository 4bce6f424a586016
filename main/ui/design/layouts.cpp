// SPDX-License-Identifier: MIT
#include "ui/design/layouts.h"

#include <cmath>
#include <limits>

#include <QWidget>

#include "ui/design/icons.h"
#include "ui/design/theme.h"

namespace {

double heightAt(QLayoutItem* item, double width) {
    if (item->hasHeightForWidth()) {
        return item->heightForWidth(int(std::floor(width)));
    }
    return item->sizeHint().height();
}

QRect toRect(const QRectF& r) {
    return QRect(QPoint(int(std::lround(r.left())), int(std::lround(r.top()))),
                 QSize(int(std::lround(r.width())), int(std::lround(r.height()))));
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
    m_splitsHeight = splits;
    invalidate();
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
        [this](double w) { return heightAt(m_items[0], w); },
        [this](double w) { return heightAt(m_items[1], w); });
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
        [this](double w) { return heightAt(m_items[0], w); },
        [this](double w) { return heightAt(m_items[1], w); });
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
        [this](double w) { return heightAt(m_items[0], w); },
        [this](double w) { return heightAt(m_items[1], w); });
    if (!placement) {
        return;
    }
    m_items[0]->setGeometry(toRect(placement->leading));
    m_items[1]->setGeometry(toRect(placement->trailing));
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

std::vector<FlowItem> FlowRow::flowItems() const {
    std::vector<FlowItem> items;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            // Hidden widgets take no place; keep the index mapping with a zero-size item.
            items.push_back({0, [](double) { return QSizeF(0, 0); }});
            continue;
        }
        items.push_back({double(item->sizeHint().width()),
                         [item](double w) { return QSizeF(w, heightAt(item, w)); }});
    }
    return items;
}

QSize FlowRow::sizeHint() const {
    const QSizeF s = flowSizeThatFits(m_spec, flowItems(), std::nullopt);
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

QSize FlowRow::minimumSize() const {
    int w = 0;
    for (QLayoutItem* item : m_items) {
        w = std::max(w, item->minimumSize().width());
    }
    return QSize(w, 0);
}

int FlowRow::heightForWidth(int width) const {
    return int(std::ceil(flowSizeThatFits(m_spec, flowItems(), double(width)).height()));
}

void FlowRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const auto frames = flowPlace(m_spec, flowItems(), QRectF(contentsRect()));
    for (size_t i = 0; i < m_items.size(); ++i) {
        m_items[i]->setGeometry(toRect(frames[i]));
    }
}

// --- SearchField ---

SearchField::SearchField(const QString& prompt, QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText(prompt);
    setClearButtonEnabled(true);
    // Stretches and shrinks with its container.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(60);
    applyFramePalette();
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this,
            [this] { applyFramePalette(); });
}

void SearchField::applyFramePalette() {
    // Fusion draws the field's frame in the window colour darkened by 40 %, which vanishes on a
    // dark ground; hand it a window colour whose darker shade is a visible edge.
    const Theme& t = themeFor(this);
    QPalette p = palette();
    p.setColor(QPalette::Window, t.isDark ? QColor(0x6a, 0x6a, 0x70) : t.ink);
    setPalette(p);
}

void SearchField::setBoundText(const QString& text) {
    if (this->text() != text) {
        setText(text);
    }
}
