// SPDX-License-Identifier: MIT
#include "ui/activity/activity_day_timeline.h"

#include <QPainter>

#include "ui/activity/activity_chart_rules.h"
#include "ui/activity/activity_paint.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"

// Paints one day of transmissions as runs of coverage on a rounded strip, with hour ticks below.
// The setters store their input and ask for a repaint; paintEvent passes the widget's size and
// pixel ratio to paintOn, which reads the clock once so that bars and ticks share the same
// instant. The coverage array sits in mutable members, so the const paint path can refill it when
// its key no longer matches.
DayTimeline::DayTimeline(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(34);
    setAccessibleName(QStringLiteral("Last 24 hours"));
}

void DayTimeline::setTransmissions(std::vector<Transmission> transmissions, const QColor& color) {
    // Every refresh of the screen hands the same day again until something new is heard: the
    // coverage is kept (it is redone when the clock has moved on).
    if (transmissions != m_transmissions || color != m_color) {
        m_transmissions = std::move(transmissions);
        m_color = color;
        // The key holds width, pixel ratio and time but not the data, so new transmissions at an
        // unchanged clock reading would otherwise be drawn from the old coverage.
        m_coverageKey.reset();
    }
    update();
}

void DayTimeline::setClock(WallClock clock, QTimeZone zone) {
    m_clock = std::move(clock);
    m_zone = std::move(zone);
    m_coverageKey.reset();
    update();
}

const std::vector<float>& DayTimeline::coverage(const CoverageKey& key) const {
    // An empty key differs from every real one, so the first call and the call after a reset
    // always compute.
    if (m_coverageKey != key) {
        m_coverage = timelineCoverage(m_transmissions, key.now, key.width, key.dpr);
        m_coverageKey = key;
    }
    return m_coverage;
}

void DayTimeline::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    paintOn(p, width(), height(), devicePixelRatioF());
}

void DayTimeline::paintOn(QPainter& p, double width, double height, double dpr) const {
    const Theme& theme = themeFor(this);
    const TimelineGeometry g{width, height};
    const double strip = g.stripHeight();
    const Timestamp now = m_clock();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.fill);
    p.drawRoundedRect(QRectF(0, 0, width, strip), 4, 4);

    // Runs of equal coverage become one rectangle each, a device pixel wide or wider.
    p.setRenderHint(QPainter::Antialiasing, false);
    const std::vector<float>& coverage = this->coverage({width, dpr, now});
    const double px = 1 / dpr;
    size_t i = 0;
    while (i < coverage.size()) {
        const float c = coverage[i];
        size_t j = i + 1;
        // Exact comparison is enough to group columns. At dpr 2, coverage {0, 1, 1, 0.5} gives a
        // rectangle at x 0.5, 1 wide, then one at 1.5, 0.5 wide.
        while (j < coverage.size() && coverage[j] == c) {
            ++j;
        }
        if (c > 0) {
            p.fillRect(QRectF(i * px, 2, (j - i) * px, strip - 4), withOpacity(m_color, c));
        }
        i = j;
    }

    p.setRenderHint(QPainter::Antialiasing);
    for (const TimelineTick& tick : g.ticks(now, m_zone)) {
        p.fillRect(QRectF(tick.x, strip, 1, 3), theme.textFaint);
        paintCentredText(p, {tick.labelX, strip + 8},
                         QStringLiteral("%1:00").arg(tick.hour, 2, 10, QLatin1Char('0')),
                         TypeScale::micro(), theme.textFaint);
    }
}
