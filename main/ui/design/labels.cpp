// SPDX-License-Identifier: MIT
#include "ui/design/labels.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QPainter>

#include "ui/design/audit_rules.h"
#include "ui/design/audit_text.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"

// Provides text and symbol widgets coloured by a role in the theme that applies to them.
// ThemedLabel stores the colour in its palette, so it has to refresh it on a theme change, a role
// change or a move to another parent. ElidedLabel and SymbolView look the colour up on each paint
// instead. In ElidedLabel, displayedText() decides the cut for both the painting and the tooltip,
// so the two agree.
QColor colorForRole(TextRole role, const QWidget* widget) {
    const Theme& t = themeFor(widget);
    switch (role) {
        case TextRole::Primary:
            return t.textPrimary;
        case TextRole::Dim:
            return t.textDim;
        case TextRole::Faint:
            return t.textFaint;
        case TextRole::Accent:
            return t.accent;
    }
    return t.textPrimary;
}

ThemedLabel::ThemedLabel(const QString& text, const QFont& font, TextRole role, QWidget* parent)
    : QLabel(parent), m_role(role) {
    // Set before the text, since QLabel's default format guesses whether a string is markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    applyColor();
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { applyColor(); });
}

void ThemedLabel::setRole(TextRole role) {
    m_role = role;
    applyColor();
}

void ThemedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // Moved into another subtree: it may have a forced theme.
    if (event->type() == QEvent::ParentChange) {
        // setPalette() sends a palette change back through changeEvent(). Reacting to the parent
        // change alone keeps applyColor() from triggering itself.
        applyColor();
    }
}

void ThemedLabel::applyColor() {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colorForRole(m_role, this));
    p.setColor(QPalette::Text, colorForRole(m_role, this));
    setPalette(p);
}

MicroLabel::MicroLabel(const QString& text, QWidget* parent)
    : ThemedLabel(text, TypeScale::caption(), TextRole::Dim, parent) {}

ElidedLabel::ElidedLabel(const QString& text, const QFont& font, TextRole role, QWidget* parent)
    : QWidget(parent), m_text(text), m_role(role) {
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    setText(text, -1);
}

void ElidedLabel::setText(const QString& text, qsizetype cuttable) {
    // All negative counts become -1, so they compare equal below, and a count past the end stops
    // there: 20 for a 7-character text is stored as 7.
    const qsizetype part = cuttable < 0 ? -1 : std::min(cuttable, text.size());
    if (text == m_text && part == m_cuttable) {
        return;
    }
    m_text = text;
    m_cuttable = part;
    // The size hint follows the text, so the layout has to ask again. If that changes the width,
    // resizeEvent() refreshes the tip once more.
    updateGeometry();
    update();
    refreshTip();
}

int ElidedLabel::leastWidth() const {
    if (m_cuttable < 0) {
        return 0;
    }
    // A cut part keeps as many characters (blanks aside) as the layout audit holds to be enough
    // to read.
    const QString name = m_text.left(m_cuttable);
    qsizetype end = 0;
    // Blanks are kept but not counted. With a minimum of 3, "A BCD" stops after "A BC".
    for (int letters = 0; end < name.size() && letters < AuditRules::kMinKeptCharacters; ++end) {
        if (!name.at(end).isSpace()) {
            ++letters;
        }
    }
    // The ellipsis is added only when something of the name is left out.
    const QString start = end < name.size() ? name.left(end) + QChar(0x2026) : name;
    // Includes the margin that displayedText() takes off again, so the start of the name really
    // gets its room.
    const int least = fontMetrics().horizontalAdvance(start + keptText()) + 1 + kKeptMargin;
    // For a short name the sum can exceed the whole line, which needs no more than its own hint.
    return std::min(least, sizeHint().width());
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode) {
    if (mode != m_elide) {
        m_elide = mode;
        update();
    }
}

void ElidedLabel::setWholeTextOnHover(bool on) {
    m_wholeOnHover = on;
    refreshTip();
}

QString ElidedLabel::displayedText() const {
    if (m_cuttable < 0) {
        return elideText(fontMetrics(), m_text, m_elide, width());
    }
    const QFontMetrics metrics = fontMetrics();
    // Tested without the margin, as an uncut line is drawn in one piece.
    if (metrics.horizontalAdvance(m_text) <= width()) {
        return m_text;
    }
    const QString kept = keptText();
    // The cut part and the kept words are measured apart; the margin covers the kerning
    // between them.
    const int partRoom = width() - metrics.horizontalAdvance(kept) - kKeptMargin;
    // At width 100 with 60 of kept words, the name gets 100 - 60 - 1 = 39. With no room for even
    // an ellipsis, or nothing cuttable, the line as a whole is cut instead.
    if (m_cuttable > 0 && partRoom >= metrics.horizontalAdvance(QChar(0x2026))) {
        return elideText(metrics, m_text.left(m_cuttable), Qt::ElideRight, partRoom, MayElide::yes)
               + kept;
    }
    return elideText(metrics, m_text, Qt::ElideRight, width());
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    return QSize(int(std::ceil(fm.horizontalAdvance(m_text))) + 1, fm.height());
}

QSize ElidedLabel::minimumSizeHint() const {
    return QSize(0, fontMetrics().height());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintTextLine(p, rect(), displayedText(), font(), colorForRole(m_role, this));
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The width decides whether the text is cut, and so whether a tip is needed.
    refreshTip();
}

void ElidedLabel::refreshTip() {
    if (!m_wholeOnHover) {
        return;
    }
    // A text that fits gets an empty tip, which removes an earlier one.
    const QString tip = displayedText() != m_text ? m_text.toHtmlEscaped() : QString();
    if (toolTip() != tip) {
        setToolTip(tip);
    }
}

SymbolView::SymbolView(const QString& symbol, double symbolPoints, QSizeF frame, TextRole role,
                       IconWeight weight, QWidget* parent)
    : QWidget(parent),
      m_symbol(symbol),
      m_points(symbolPoints),
      m_frame(frame),
      m_role(role),
      m_weight(weight) {
    // Needs m_frame to be set already. The size depends on the frame alone, so a new symbol or
    // colour only needs a repaint.
    setFixedSize(sizeHint());
}

void SymbolView::setSymbol(const QString& symbol) {
    if (symbol == m_symbol) {
        return;
    }
    m_symbol = symbol;
    update();
}

void SymbolView::setColor(const QColor& color) {
    if (color == m_color) {
        return;
    }
    m_color = color;
    update();
}

QRectF SymbolView::glyphBox() const {
    // The smallest of the three keeps the glyph square and inside the frame: an 18 box in a 20 by
    // 16 frame becomes 16, placed at (2, 0).
    const double box = std::min({iconBox(m_points), m_frame.width(), m_frame.height()});
    return QRectF((m_frame.width() - box) / 2, (m_frame.height() - box) / 2, box, box);
}

QSize SymbolView::sizeHint() const {
    return QSize(int(std::ceil(m_frame.width())), int(std::ceil(m_frame.height())));
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A default-constructed QColor is invalid, so the role applies until setColor() gives a valid
    // one.
    Icons::paint(p, glyphBox(), m_symbol, m_color.isValid() ? m_color : colorForRole(m_role, this),
                 m_weight);
}
