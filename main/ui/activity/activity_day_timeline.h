// SPDX-License-Identifier: MIT
#pragma once

// The last 24 hours as a strip, now at the right edge: the transmissions as bars and a labelled
// tick at each 00, 06, 12 and 18 o'clock. Transmissions are reduced to coverage per device pixel
// before anything is drawn, so the cost follows the width, not the number of transmissions; the
// coverage is kept until the data, the width, the pixel ratio or the clock reading changes, so a
// repaint of the same picture (a scroll, an expose) redraws only the runs.

#include <optional>
#include <vector>

#include <QColor>
#include <QTimeZone>
#include <QWidget>

#include "core/scanner/activity_records.h"
#include "core/scanner/scan_time.h"

class DayTimeline : public QWidget {
    Q_OBJECT

public:
    explicit DayTimeline(QWidget* parent = nullptr);

    void setTransmissions(std::vector<Transmission> transmissions, const QColor& color);
    void setClock(WallClock clock, QTimeZone zone);

    QSize sizeHint() const override { return {400, 34}; }
    QSize minimumSizeHint() const override { return {0, 34}; }

    // Paints into any device (benchmarks paint into images).
    void paintOn(QPainter& painter, double width, double height, double dpr) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct CoverageKey {
        double width = 0;
        double dpr = 0;
        Timestamp now{};
        friend bool operator==(const CoverageKey&, const CoverageKey&) = default;
    };
    const std::vector<float>& coverage(const CoverageKey& key) const;

    std::vector<Transmission> m_transmissions;
    QColor m_color;
    mutable std::optional<CoverageKey> m_coverageKey;
    mutable std::vector<float> m_coverage;
    WallClock m_clock = &systemNow;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
};
