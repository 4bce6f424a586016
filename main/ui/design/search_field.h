// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractButton>
#include <QLineEdit>

#include "ui/design/design_geometry.h"

// The search field's clear button: the filled x glyph, drawn as vectors so it stays sharp.
class SearchClearButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SearchClearButton(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A search field with a placeholder: a rounded field with the search glyph before the text, in
// the look of the painted controls beside it. The owner holds the text: setBoundText() from
// outside replaces the field's text only when it differs (so typing is never disturbed), and
// every change the user makes is reported through textEdited.
class SearchField : public QLineEdit {
    Q_OBJECT

public:
    explicit SearchField(const QString& prompt, QWidget* parent = nullptr);

    // Updates the field from the bound text.
    void setBoundText(const QString& text);

    SearchFieldGeometry geometryNow() const { return searchFieldGeometry(width(), height()); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAbstractButton* clearButton() const { return m_clear; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showClearButton();

    SearchClearButton* m_clear;
};
