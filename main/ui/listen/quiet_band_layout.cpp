// SPDX-License-Identifier: MIT
#include "ui/listen/quiet_band_layout.h"

#include <algorithm>
#include <array>

#include <QWidget>

#include "ui/design/tokens.h"

namespace {

// Between the bulb and the words.
constexpr int kLeadGap = static_cast<int>(Space::s);
// Between the words and the buttons beside them: the strip's 12 and a spacer of 12.
constexpr int kButtonsGap = static_cast<int>(2 * Space::s);
// Between the words and the buttons' own row under them.
constexpr int kRowGap = static_cast<int>(Space::xs);

// Wrapping items grow taller as they get narrower and must be asked at the width they will really
// get; for the others the size hint is enough.
int heightAt(const QLayoutItem* item, int width) {
    if (item->hasHeightForWidth()) {
        return item->heightForWidth(width);
    }
    return item->sizeHint().height();
}

}  // namespace

// The callback must not be empty, since besideAt() calls it untested. Measuring and placing both
// go through arrange(), so the height reported for a width is the one the parts then take up.
QuietBandLayout::QuietBandLayout(QWidget* parent, std::function<bool(int)> wordsFit)
    : QLayout(parent), m_wordsFit(std::move(wordsFit)) {}

// The layout owns its items, not the widgets in them, which belong to the parent widget. Slots
// still empty are null, which delete accepts.
QuietBandLayout::~QuietBandLayout() {
    delete m_bulb;
    delete m_words;
    delete m_buttons;
}

void QuietBandLayout::setParts(QWidget* bulb, QWidget* words, QWidget* buttons) {
    const auto replace = [this](QLayoutItem*& item, QWidget* widget) {
        // A widget already in its slot keeps its item, so a caller can pass all three parts again
        // when only one is new.
        if (item != nullptr && item->widget() == widget) {
            return;
        }
        delete item;
        addChildWidget(widget);
        item = new QWidgetItem(widget);
    };
    replace(m_bulb, bulb);
    replace(m_words, words);
    replace(m_buttons, buttons);
    invalidate();
}

void QuietBandLayout::addItem(QLayoutItem* item) {
    // The strip has its three parts only; setParts() places them.
    delete item;
}

// The index counts filled slots only: with no words, index 1 is the buttons. Past the end the
// result is null, as Qt expects when it walks a layout.
QLayoutItem* QuietBandLayout::itemAt(int index) const {
    const std::array<QLayoutItem*, 3> items{m_bulb, m_words, m_buttons};
    int n = 0;
    for (QLayoutItem* item : items) {
        if (item != nullptr && n++ == index) {
            return item;
        }
    }
    return nullptr;
}

// The caller takes over the item. Qt also comes here when a child widget is deleted; the emptied
// slot then lets setParts() accept a replacement.
QLayoutItem* QuietBandLayout::takeAt(int index) {
    QLayoutItem* item = itemAt(index);
    for (QLayoutItem** slot : {&m_bulb, &m_words, &m_buttons}) {
        if (item != nullptr && *slot == item) {
            *slot = nullptr;
        }
    }
    return item;
}

// Below three the size methods report zero and setGeometry() places nothing, because arrange()
// uses all three items without testing them.
int QuietBandLayout::count() const {
    return int(m_bulb != nullptr) + int(m_words != nullptr) + int(m_buttons != nullptr);
}

bool QuietBandLayout::besideAt(int inner) const {
    const int lead = m_bulb->sizeHint().width() + kLeadGap;
    // With an inner width of 500, a bulb of 20 and buttons of 200, the words get 500 - 32 - 24 -
    // 200 = 244. A width of zero or less never reaches the callback.
    const int words = inner - lead - kButtonsGap - m_buttons->sizeHint().width();
    return words > 0 && m_wordsFit(words);
}

// The frames are relative to the top left of the area inside the margins; setGeometry() moves them
// into place.
QuietBandLayout::Frames QuietBandLayout::arrange(int inner) const {
    Frames f;
    const QSize bulb = m_bulb->sizeHint();
    const int lead = bulb.width() + kLeadGap;
    if (besideAt(inner)) {
        const QSize buttons = m_buttons->sizeHint();
        const int wordsWidth = inner - lead - kButtonsGap - buttons.width();
        const int wordsHeight = heightAt(m_words, wordsWidth);
        // The tallest part sets the height and the others are centred on it: for heights of 20, 40
        // and 28, the bulb starts at 10, the words at 0 and the buttons at 6.
        f.height = std::max({bulb.height(), wordsHeight, buttons.height()});
        f.bulb = QRect(QPoint(0, (f.height - bulb.height()) / 2), bulb);
        f.words = QRect(lead, (f.height - wordsHeight) / 2, wordsWidth, wordsHeight);
        f.buttons =
            QRect(QPoint(inner - buttons.width(), (f.height - buttons.height()) / 2), buttons);
        return f;
    }
    // Stacked, the words get all the width right of the bulb, and the buttons start at the same
    // left edge below them. The floor of zero covers a strip narrower than the bulb.
    const int wordsWidth = std::max(0, inner - lead);
    const int wordsHeight = heightAt(m_words, wordsWidth);
    const int top = std::max(bulb.height(), wordsHeight);
    f.bulb = QRect(QPoint(0, (top - bulb.height()) / 2), bulb);
    f.words = QRect(lead, (top - wordsHeight) / 2, wordsWidth, wordsHeight);
    // The row may wrap at this width, so its height is asked for again instead of taken from its
    // hint.
    const int buttonsHeight = heightAt(m_buttons, wordsWidth);
    f.buttons = QRect(lead, top + kRowGap, wordsWidth, buttonsHeight);
    f.height = top + kRowGap + buttonsHeight;
    return f;
}

QSize QuietBandLayout::sizeHint() const {
    if (count() < 3) {
        return {0, 0};
    }
    const QMargins m = contentsMargins();
    // The preferred width holds all three parts side by side.
    const int width = m.left() + m_bulb->sizeHint().width() + kLeadGap + m_words->sizeHint().width()
                      + kButtonsGap + m_buttons->sizeHint().width() + m.right();
    return {width, heightForWidth(width)};
}

QSize QuietBandLayout::minimumSize() const {
    if (count() < 3) {
        return {0, 0};
    }
    const QMargins m = contentsMargins();
    // The words are left out because they can wrap, and the height is 0 because it depends on the
    // width, which heightForWidth() answers.
    return {m.left() + m_bulb->sizeHint().width() + kLeadGap + m_buttons->minimumSize().width()
                + m.right(),
            0};
}

int QuietBandLayout::heightForWidth(int width) const {
    if (count() < 3) {
        return 0;
    }
    const QMargins m = contentsMargins();
    return m.top() + arrange(width - m.left() - m.right()).height + m.bottom();
}

void QuietBandLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    if (count() < 3) {
        return;
    }
    // contentsRect() is derived from the rectangle stored by QLayout::setGeometry(), so that call
    // has to come first.
    const QRect inner = contentsRect();
    const Frames f = arrange(inner.width());
    // Given more height than it needs, the strip keeps its parts together in the middle.
    const QPoint origin = inner.topLeft() + QPoint(0, std::max(0, (inner.height() - f.height) / 2));
    m_bulb->setGeometry(f.bulb.translated(origin));
    m_words->setGeometry(f.words.translated(origin));
    m_buttons->setGeometry(f.buttons.translated(origin));
}
