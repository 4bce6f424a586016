// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "ui/listen/paint_cache.h"

class PlotButton;
class QMenu;
class RadioEngine;

// The view width on a dark chip in the spectrum's top-right corner, for a dock too narrow for its
// own picker: the current width, which opens a menu of the four. Tooltip as the dock's picker.
class ViewWidthButton : public QWidget {
    Q_OBJECT

public:
    explicit ViewWidthButton(RadioEngine& radio, QWidget* parent = nullptr);
    PlotButton* button() const { return m_button; }
    QMenu* menu() const { return m_menu; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    RadioEngine& m_radio;
    PlotButton* m_button;
    QMenu* m_menu;
    PaintCache m_panel;
};
