// SPDX-License-Identifier: MIT
#include "ui/listen/passband_overlay.h"

#include <QLinearGradient>
#include <QPainter>

#include "core/engine/radio_engine.h"
#include "ui/design/theme.h"
#include "ui/listen/plot_paint.h"
#include "ui/listen/spectrum_rules.h"

// Paints the tuned channel over the spectrum: a teal band covering the mode's passband and fading
// downwards, then a white line at the tuned frequency. Both use the same view start and span, so
// they stay aligned.
void paintPassband(QPainter& painter, const RadioEngine& radio, QSizeF size, const Theme& theme) {
    using namespace spectrum_rules;
    const double start = radio.viewStart();
    const double span = radio.viewSpan();
    const Extent band = passbandExtent(passband(radio.frequency(), radio.bandwidth(), radio.mode()),
                                       start, span, size.width());
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, withOpacity(theme.teal, 0.18));
    fill.setColorAt(1, withOpacity(theme.teal, 0.04));
    plot_paint::fillTall(painter, QRectF(band.x, 0, band.width, size.height()), fill);
    // Taken from the frequency, not the band's middle, because the passband also depends on the
    // mode.
    const double x = xOf(radio.frequency(), start, span, size.width());
    // The centre line as a 1 pt wide fill: a stroked line this tall also goes to the pool.
    plot_paint::fillTall(painter, QRectF(x - 0.5, 0, 1, size.height()),
                         withOpacity(Qt::white, 0.85));
}
