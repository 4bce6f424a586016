// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "ui/listen/paint_cache.h"

class PlotButton;
class RadioEngine;

// Zoom out, the current factor (which resets to the whole band) and zoom in, on the dark chip
// in the spectrum's top-right corner.
class ZoomControl : public QWidget {
    Q_OBJECT

public:
    explicit ZoomControl(RadioEngine& radio, QWidget* parent = nullptr);
    PlotButton* zoomOutButton() const { return m_out; }
    PlotButton* factorButton() const { return m_factor; }
    PlotButton* zoomInButton() const { return m_in; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    RadioEngine& m_radio;
    PlotButton* m_out;
    PlotButton* m_factor;
    PlotButton* m_in;
    PaintCache m_panel;
};
