// SPDX-License-Identifier: MIT
#include "ui/design/search_field.h"

#include <cmath>

#include <QPainter>

#include "ui/design/icons.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"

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
