// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "core/scanner/scan_records.h"
#include "ui/scanner/scanner_text_cache.h"

// One band strip of the scanner's band map: the title line (band, range, how many signals it
// marks) over a 56 pt strip with the level curve, the shaded hop and a dot per signal. A click
// on a dot emits dotClicked with its signal. The strip reduces the range's cells to one level
// per point of width before it draws, so its cost follows its width, not the band's size.
class ScannerPanoramaRow : public QWidget {
    Q_OBJECT

public:
    static constexpr double kTitleHeight = 20;
    static constexpr double kTitleGap = 6;

    ScannerPanoramaRow(std::function<Timestamp()> clock, QWidget* parent = nullptr);

    void setContent(const BandPanorama& pano, bool showTitle, std::vector<ActiveSignal> found,
                    std::optional<double> hop, double sampleRate);

    QRectF stripRect() const;
    // The centre of a signal's dot, in widget coordinates.
    QPointF dotCenter(const ActiveSignal& signal) const;
    // The signal whose dot is under a point, if any (the last drawn wins).
    const ActiveSignal* signalAt(QPointF pos) const;
    const std::vector<ActiveSignal>& dots() const { return m_signals; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void dotClicked(const ActiveSignal& signal);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct DotCache {
        QPixmap pixmap;
        QColor color;
        double dpr = 0;
    };
    const QPixmap& dotPixmap(const QColor& band, bool fresh, double dpr);
    // The title line: its texts are elided and laid out once and kept while the texts and the
    // width stay; shaping them on every paint cost as much as the strip under it.
    struct TitleLayout {
        QString key;
        bool glyph = false;
        QString name;
        double nameX = 0;
        QString range;
        double rangeX = 0;
        QString count;
    };
    const TitleLayout& titleLayout();
    void paintTitle(QPainter& painter, const QColor& band);
    // The area under the curve in device pixels, filled with the band's fading colour.
    const QImage& areaImage(const std::vector<float>& columns, const QColor& band, double width,
                            double dpr);

    std::function<Timestamp()> m_clock;
    BandPanorama m_pano;
    bool m_showTitle = true;
    std::vector<ActiveSignal> m_signals;
    std::optional<double> m_hop;
    double m_sampleRate = 0;
    DotCache m_dots[2];  // plain, fresh
    TitleLayout m_title;
    ScannerTextCache m_text;
    QImage m_area;
};
