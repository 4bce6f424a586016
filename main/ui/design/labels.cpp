// SPDX-License-Identifier: MIT
#include "ui/design/labels.h"

#include <cmath>

#include <QEvent>
#include <QPainter>

#include "ui/design/audit_text.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"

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
    if (text == m_text) {
        return;
    }
    m_text = text;
    updateGeometry();
    update();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode) {
    if (mode != m_elide) {
        m_elide = mode;
        update();
    }
}

QString ElidedLabel::displayedText() const {
    return elideText(fontMetrics(), m_text, m_elide, width());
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

SymbolView::SymbolView(const QString& symbol, double symbolPoints, QSizeF frame, TextRole role,
                       IconWeight weight, QWidget* parent)
    : QWidget(parent),
      m_symbol(symbol),
      m_points(symbolPoints),
      m_frame(frame),
      m_role(role),
      m_weight(weight) {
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
    const double box = std::min({iconBox(m_points), m_frame.width(), m_frame.height()});
    return QRectF((m_frame.width() - box) / 2, (m_frame.height() - box) / 2, box, box);
}

QSize SymbolView::sizeHint() const {
    return QSize(int(std::ceil(m_frame.width())), int(std::ceil(m_frame.height())));
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Icons::paint(p, glyphBox(), m_symbol, m_color.isValid() ? m_color : colorForRole(m_role, this),
                 m_weight);
}
