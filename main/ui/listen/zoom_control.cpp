// SPDX-License-Identifier: MIT
#include "ui/listen/zoom_control.h"

#include <QHBoxLayout>
#include <QPainter>

#include "core/engine/radio_engine.h"
#include "core/library/iq_format.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/listen/plot_button.h"
#include "ui/listen/spectrum_rules.h"

// Puts three buttons in a row that step the engine's zoom out, reset it or step it in. The clicks
// only call the engine; refresh then reads back the zoom, the visible span and which steps are
// possible, so zooming by gesture or elsewhere updates the buttons too. The chip behind them is
// painted through a cache.
ZoomControl::ZoomControl(RadioEngine& radio, QWidget* parent) : QWidget(parent), m_radio(radio) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(0);
    m_out = new PlotButton(QStringLiteral("minus.magnifyingglass"), QString(), QSize(22, 18), this);
    m_out->setToolTip(QStringLiteral("Zoom out"));
    m_factor = new PlotButton(QString(), QString(), QSize(26, 18), this);
    m_in = new PlotButton(QStringLiteral("plus.magnifyingglass"), QString(), QSize(22, 18), this);
    m_in->setToolTip(QStringLiteral(
        "Zoom in around the tuned frequency. You can also pinch, or scroll with Ctrl held."));
    row->addWidget(m_out);
    row->addWidget(m_factor);
    row->addWidget(m_in);
    connect(m_out, &QAbstractButton::clicked, this, [this] { m_radio.zoomOut(); });
    connect(m_factor, &QAbstractButton::clicked, this, [this] { m_radio.resetZoom(); });
    connect(m_in, &QAbstractButton::clicked, this, [this] { m_radio.zoomIn(); });
    // refresh reads more than the zoom: the span in the tooltip and the enabled states are read
    // again when the view width, the activity or replaying changes as well.
    for (auto signal : {&RadioEngine::zoomChanged, &RadioEngine::viewWidthChanged,
                        &RadioEngine::activityChanged, &RadioEngine::replayingChanged}) {
        connect(&m_radio, signal, this, &ZoomControl::refresh);
    }
    refresh();
}

void ZoomControl::refresh() {
    m_out->setEnabled(m_radio.canZoomOut());
    // Resetting shares the zoom-out condition, because with nothing to zoom out of there is
    // nothing to reset.
    m_factor->setEnabled(m_radio.canZoomOut());
    m_in->setEnabled(m_radio.canZoomIn());
    m_factor->setText(spectrum_rules::zoomFactorText(m_radio.zoom()));
    m_factor->setToolTip(QStringLiteral("Showing ") + formatSpan(m_radio.viewSpan())
                         + QStringLiteral(". Click to see the whole band."));
}

void ZoomControl::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const Theme& t = themeFor(this);
    // The stroke colour is part of the key because the drawing takes it from the theme; with the
    // size alone, a theme change would keep the old outline.
    m_panel.draw(painter, size(), QString::number(t.stroke.rgba()), [this, &t](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        paintRoundedPanel(p, rect(), 6, withOpacity(Qt::black, 0.55), t.stroke, 0.5);
    });
}
