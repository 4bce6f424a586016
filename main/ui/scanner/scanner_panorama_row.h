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
// marks) over a 56 pt strip with the level curve, the shaded hop and a dot per signal. When the
// band's name, its range and the count do not fit on one line, the range moves to a second line
// under the name rather than being cut. A click
// on a dot emits dotClicked with its signal. The strip reduces the range's cells to one level
// per point of width before it draws, so its cost follows its width, not the band's size.
class ScannerPanoramaRow : public QWidget {
    Q_OBJECT

public:
    static constexpr double kTitleHeight = 20;
    static constexpr double kRangeLineHeight = 16;  // the range's own line, when it needs one
    static constexpr double kTitleGap = 6;

    ScannerPanoramaRow(std::function<Timestamp()> clock, QWidget* parent = nullptr);

    void setContent(const BandPanorama& pano, bool showTitle, std::vector<ActiveSignal> found,
                    std::optional<double> hop, double sampleRate);

    QRectF stripRect() const;
    // The title's height at a width: one line, or two when the range takes its own.
    double titleHeight(int width) const;
    // The range as drawn now, and whether it stands on a line of its own.
    QString drawnRange() const { return titleLayout().range; }
    bool rangeOnItsOwnLine() const { return titleLayout().rangeLine; }
    // The centre of a signal's dot, in widget coordinates.
    QPointF dotCenter(const ActiveSignal& signal) const;
    // The signal whose dot is under a point, if any (the last drawn wins).
    const ActiveSignal* signalAt(QPointF pos) const;
    const std::vector<ActiveSignal>& dots() const { return m_signals; }
    // A dot glows while its signal was seen in the last 3 s, and only while the scan runs (the
    // strip has a hop): once it has stopped nothing is heard, and nothing repaints a glow that
    // would go stale.
    bool glows(const ActiveSignal& signal) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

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
        bool glyph = false;
        QString name;
        double nameX = 0;
        QString range;
        double rangeX = 0;
        bool rangeLine = false;  // the range stands on a second line
        QString count;
    };
    // The title's texts at a width, without eliding anything that a second line can hold.
    TitleLayout layTitle(double width) const;
    const TitleLayout& titleLayout() const;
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
    mutable TitleLayout m_title;
    mutable int m_titleWidth =
        -1;  // the width m_title was laid out for; -1 after its texts changed
    mutable ScannerTextCache m_text;
    QImage m_area;
};
