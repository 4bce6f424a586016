// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

#include <QImage>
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

    // Whether the picture for what the strip shows now has arrived (tests, benchmarks).
    bool isPictureCurrent() const;

Q_SIGNALS:
    void picked(double hz);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The strip's picture: `levels` filled from the bottom in `teal` over `ground`, inside a
    // rounded rectangle of `size` points at `dpr`, transparent outside it. Any thread.
    static QImage drawPicture(const StationLive::Panorama& p, QSizeF size, qreal dpr,
                              const QColor& ground, const QColor& teal);

    // What a picture was drawn for.
    struct PictureKey {
        std::uint64_t levels = 0;  // m_levelsRevision
        QSize size;
        qreal dpr = 0;
        QRgb ground = 0, teal = 0;
        bool operator==(const PictureKey&) const = default;
    };
    PictureKey pictureKey(qreal dpr) const;
    // Starts drawing the picture for `key` unless that one is already under way.
    void requestPicture(const PictureKey& key);

    double fractionAt(double x) const;
    StationLive::Panorama m_p;
    std::optional<double> m_hover;
    std::uint64_t m_levelsRevision = 0;
    QImage m_picture;
    std::optional<PictureKey> m_pictureKey;  // what m_picture shows
    std::optional<PictureKey> m_pending;     // what is being drawn
};
