// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QWidget>

#include "core/station/station_live.h"

// The level picture of one band range a station scans: its name and range over a 44 pt strip of
// the levels, filled teal. Hovering shows the frequency under the pointer; a click picks the
// strongest signal near it.
class PanoramaStrip : public QWidget {
    Q_OBJECT

public:
    explicit PanoramaStrip(const StationLive::Panorama& p, QWidget* parent = nullptr);
    void setPanorama(const StationLive::Panorama& p);
    const StationLive::Panorama& panorama() const { return m_p; }
    std::optional<double> hover() const { return m_hover; }
    // The strip's rectangle (below the heading), in widget coordinates.
    QRectF stripRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr double kStripHeight = 44;

signals:
    void picked(double hz);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double fractionAt(double x) const;
    StationLive::Panorama m_p;
    std::optional<double> m_hover;
};
