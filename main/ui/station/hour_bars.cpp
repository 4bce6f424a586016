// SPDX-License-Identifier: MIT
#include "ui/station/hour_bars.h"

#include <QPainter>

#include "ui/design/theme.h"
#include "ui/station/station_tabs_rules.h"

namespace {
// Bars sit kBarWidth + kBarGap = 4 apart; sizeHint() and paintEvent() both depend on this pair.
constexpr double kBarWidth = 3;
constexpr double kBarGap = 1;
}  // namespace

HourBars::HourBars(const std::vector<std::optional<double>>& values, QWidget* parent)
    : QWidget(parent), m_values(values) {
    setToolTip(QStringLiteral("Midnight to midnight, station time"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void HourBars::setValues(const std::vector<std::optional<double>>& values) {
    m_values = values;
    update();
}

QSize HourBars::sizeHint() const {
    // There is one gap fewer than there are bars: 24 bars give 24 * 3 + 23 * 1 = 95.
    return {int(kHourBarCount * kBarWidth + (kHourBarCount - 1) * kBarGap), int(kHourBarsHeight)};
}

void HourBars::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const Theme& theme = themeFor(this);
    const auto bars = hourBars(m_values);
    const double bottom = height();
    for (int i = 0; i < kHourBarCount; ++i) {
        const HourBar& bar = bars[size_t(i)];
        // A bar without an opacity gets a faint neutral fill in place of teal, so its hour still
        // has a visible mark.
        p.setBrush(bar.opacity ? withOpacity(theme.teal, *bar.opacity)
                               : withOpacity(theme.textPrimary, 0.06));
        // Widget y grows downwards, so a bar starts its own height above the bottom edge. Bar 0
        // spans x 0 to 3 and bar 23 spans 92 to 95, which just fills the hinted width.
        p.drawRoundedRect(
            QRectF(i * (kBarWidth + kBarGap), bottom - bar.height, kBarWidth, bar.height), 0.5,
            0.5);
    }
}
