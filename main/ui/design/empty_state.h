// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class SymbolView;
class ThemedLabel;

// Placeholder for an empty list: a faint 26 pt symbol, a title and an explanation, centred in
// the space the list would take, and never less than 160 tall. The explanation wraps within 300.
class EmptyState : public QWidget {
    Q_OBJECT

public:
    EmptyState(const QString& symbol, const QString& title, const QString& text,
               QWidget* parent = nullptr);

    ThemedLabel* titleLabel() const { return m_title; }
    ThemedLabel* textLabel() const { return m_text; }
    SymbolView* symbolView() const { return m_symbol; }

    QSize minimumSizeHint() const override;

private:
    SymbolView* m_symbol;
    ThemedLabel* m_title;
    ThemedLabel* m_text;
};
