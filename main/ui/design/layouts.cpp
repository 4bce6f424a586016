// SPDX-License-Identifier: MIT
#include "ui/design/layouts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QPainter>
#include <QWidget>

#include "ui/design/icons.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"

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

QRect toRect(const QRectF& r) {
    return QRect(QPoint(int(std::lround(r.left())), int(std::lround(r.top()))),
                 QSize(int(std::lround(r.width())), int(std::lround(r.height()))));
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
    m_splitsHeight = splits;
    invalidate();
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

// --- SearchField ---

namespace {
// QLineEdit keeps this much room of its own between the text margin and the text.
constexpr int kLineEditInnerMargin = 2;
}  // namespace

SearchClearButton::SearchClearButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
}

void SearchClearButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& t = themeFor(this);
    Icons::paint(p, QRectF(rect()), u"xmark.circle.fill", isDown() ? t.textDim : t.textFaint);
}

SearchField::SearchField(const QString& prompt, QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText(prompt);
    // The rounded face is painted here; the style draws neither frame nor ground, whose square
    // corners would show. The text colours come from the themed palette, made for this ground.
    setFrame(false);
    QPalette p;
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    setAttribute(Qt::WA_Hover);
    // Our own clear button: the style's one is a white bitmap, lost on the light face and soft
    // on a 2x screen.
    m_clear = new SearchClearButton(this);
    m_clear->setToolTip(tr("Clear"));
    m_clear->setAccessibleName(tr("Clear"));
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (!text().isEmpty()) {
            clear();
            Q_EMIT textEdited(QString());  // the user emptied the field
        }
    });
    connect(this, &QLineEdit::textChanged, this, [this] { showClearButton(); });
    showClearButton();
    // Stretches and shrinks with its container.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(60);
}

void SearchField::showClearButton() {
    // The text runs up to the clear button while it shows, else up to the edge's padding.
    const bool shown = !text().isEmpty();
    m_clear->setVisible(shown);
    const SearchFieldGeometry g = geometryNow();
    const double right = shown ? width() - g.clearBox.left() + SearchFieldGeometry::kGap
                               : SearchFieldGeometry::kPadH;
    setTextMargins(int(std::ceil(g.textLeft)) - kLineEditInnerMargin, 0,
                   int(std::ceil(right)) - kLineEditInnerMargin, 0);
}

QSize SearchField::sizeHint() const {
    return QSize(QLineEdit::sizeHint().width(), int(SearchFieldGeometry::kHeight));
}

QSize SearchField::minimumSizeHint() const {
    return QSize(QLineEdit::minimumSizeHint().width(), int(SearchFieldGeometry::kHeight));
}

void SearchField::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    const QRectF box = geometryNow().clearBox;
    m_clear->setGeometry(QRectF(box.topLeft(), box.size()).toAlignedRect());
}

void SearchField::paintEvent(QPaintEvent* event) {
    using G = SearchFieldGeometry;
    const Theme& t = themeFor(this);
    {
        QPainter p(this);
        paintRoundedPanel(p, rect(), G::kRadius, t.card, t.stroke);
        Icons::paint(p, geometryNow().glyphBox, u"magnifyingglass",
                     isEnabled() ? t.textDim : t.textFaint);
    }
    QLineEdit::paintEvent(event);
    if (hasFocus()) {
        QPainter p(this);
        paintFocusRing(p, QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), G::kRadius - 1.5,
                       t.accent);
    }
}

void SearchField::setBoundText(const QString& text) {
    if (this->text() != text) {
        setText(text);
    }
}
