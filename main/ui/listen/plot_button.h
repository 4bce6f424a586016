// SPDX-License-Identifier: MIT
#pragma once

#include "ui/design/buttons.h"
#include "ui/listen/paint_cache.h"

// A borderless button of the plot's corner controls: a symbol (or a short text) at 11 pt medium
// in the secondary colour, on whatever ground its parent paints.
class PlotButton : public DesignButton {
    Q_OBJECT

public:
    PlotButton(const QString& symbol, const QString& text, QSize frame, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QSize m_frame;
    PaintCache m_face;
};
