// SPDX-License-Identifier: MIT
#include "ui/monitor/scanner_panorama_row.h"

#include <algorithm>
#include <cmath>

#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "core/radio/presets.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"
#include "ui/monitor/scanner_glyphs.h"
#include "ui/monitor/scanner_panorama_rules.h"
#include "ui/monitor/scanner_signal_rules.h"

namespace {

// Paints one band as a title line above a strip with its level curve, the current hop and a dot
// per signal, and lets the pointer find those dots. setContent replaces the whole content at once
// and asks for a repaint. Painting, clicks, tooltips and the cursor all place a dot through
// dotCenter, so what is hit matches what is seen. The injected clock is read only while painting,
// to tell fresh signals from older ones.
const QFont& nameFont() {
    static const QFont f = designFont(12, QFont::DemiBold);
    return f;
}
// Built on first use and kept, since each paint measures and draws with it several times.
const QFont& smallFont() {
    static const QFont f = designFont(11);
    return f;
}

}  // namespace

ScannerPanoramaRow::ScannerPanoramaRow(std::function<Timestamp()> clock, QWidget* parent)
    : QWidget(parent), m_clock(std::move(clock)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Needed for the hand cursor over a dot, which has to change while no button is held.
    setMouseTracking(true);
}

// Pointers returned by signalAt point into m_signals and don't survive this call. The order of the
// signals matters too: later ones are painted over earlier ones.
void ScannerPanoramaRow::setContent(const BandPanorama& pano, bool showTitle,
                                    std::vector<ActiveSignal> found, std::optional<double> hop,
                                    double sampleRate) {
    m_pano = pano;
    m_showTitle = showTitle;
    m_signals = std::move(found);
    m_hop = hop;
    m_sampleRate = sampleRate;
    update();
}

QSize ScannerPanoramaRow::sizeHint() const {
    // The title line keeps its room even without a title, because the range and the count are
    // still drawn there.
    return QSize(300, static_cast<int>(kTitleHeight + kTitleGap + panorama::kStripHeight));
}

QSize ScannerPanoramaRow::minimumSizeHint() const {
    return QSize(120, sizeHint().height());
}

QRectF ScannerPanoramaRow::stripRect() const {
    return QRectF(0, kTitleHeight + kTitleGap, width(), panorama::kStripHeight);
}

// The result is in widget coordinates; paintEvent takes the strip's corner off again because its
// painter has been moved there.
QPointF ScannerPanoramaRow::dotCenter(const ActiveSignal& signal) const {
    const QRectF strip = stripRect();
    return {strip.left() + panorama::frequencyToX(signal.frequency, m_pano.range, strip.width()),
            strip.top() + panorama::kDotTop};
}

const ActiveSignal* ScannerPanoramaRow::signalAt(QPointF pos) const {
    // A little more than the 7 pt dot, so it is easy to hit.
    constexpr double kHitRadius = 6;
    // Searched from the back, so where dots overlap the one painted on top is found. Squared
    // distances avoid a root: an offset of (4, 4) gives 32, within 36, and (5, 4) gives 41, a
    // miss.
    for (auto it = m_signals.rbegin(); it != m_signals.rend(); ++it) {
        const QPointF d = pos - dotCenter(*it);
        if (QPointF::dotProduct(d, d) <= kHitRadius * kHitRadius) {
            return &*it;
        }
    }
    return nullptr;
}

void ScannerPanoramaRow::paintEvent(QPaintEvent* /*event*/) {
    const Theme& theme = themeFor(this);
    const QColor band = theme.color(m_pano.presetID);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);

    // Title line. The count on the right keeps its room; the name and the range give way, elided,
    // when a narrow strip has too little.
    const int count = static_cast<int>(m_signals.size());
    const QString countText = panorama::countText(count);
    // The right limit for the name and the range. It can fall below x on a narrow row, hence the
    // max with 0 wherever a text is elided.
    const double leftEnd =
        width() - QFontMetricsF(smallFont()).horizontalAdvance(countText) - kTitleGap;
    double x = 0;
    const QRectF title(0, 0, width(), kTitleHeight);
    if (m_showTitle) {
        const ListenPreset* preset = Presets::byID(m_pano.presetID);
        if (preset != nullptr) {
            // 13.44 across, which leaves 3.28 on each side of a 20 wide box; the name then starts
            // at 28. Without a known preset there is no glyph and the name starts at 0.
            const double glyph = 20 * 0.56 * 1.2;
            paintCachedGlyph(painter, QRectF(x + (20 - glyph) / 2, (20 - glyph) / 2, glyph, glyph),
                             preset->symbol, band);
            x += 20 + 8;
        }
        const QFontMetricsF fm(nameFont());
        // A band without a preset is named by its own id.
        const QString name = fm.elidedText(preset != nullptr ? preset->name : m_pano.id,
                                           Qt::ElideRight, std::max(0.0, leftEnd - x));
        paintTextLine(painter, QRectF(x, 0, width() - x, kTitleHeight), name, nameFont(),
                      theme.textPrimary);
        x += fm.horizontalAdvance(name) + 8;
    }
    const QString range = QFontMetricsF(smallFont())
                              .elidedText(panorama::rangeText(m_pano.range), Qt::ElideRight,
                                          std::max(0.0, leftEnd - x));
    // A range cut down to the bare ellipsis tells nothing, so it is left out.
    if (!range.isEmpty() && range != QStringLiteral("\u2026")) {
        paintTextLine(painter, QRectF(x, 0, width() - x, kTitleHeight), range, smallFont(),
                      theme.textFaint);
    }
    paintTextLine(painter, title, countText, smallFont(), count > 0 ? band : theme.textFaint,
                  Qt::AlignRight | Qt::AlignVCenter);

    // Strip.
    const QRectF strip = stripRect();
    QPainterPath clip;
    clip.addRoundedRect(strip, 8, 8);
    // Stays set to the end of the paint, so the curve and the glow of dots near an edge are cut at
    // the rounded corners.
    painter.setClipPath(clip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.scope);
    painter.drawRoundedRect(strip, 6, 6);
    // From here on x and y count from the strip's corner, as the curve and the hop shade expect.
    painter.translate(strip.topLeft());

    const float h = static_cast<float>(strip.height());
    const std::vector<float> columns = panorama::columnLevels(m_pano.levels, strip.width());
    // Without levels both the curve and the hop shade are skipped, but the dots are still drawn.
    if (!columns.empty()) {
        QLinearGradient fill(0, 0, 0, h);
        fill.setColorAt(0, withOpacity(band, 0.35));
        fill.setColorAt(1, withOpacity(band, 0.03));
        painter.setBrush(fill);
        // The fill's only slanted edge is its top, which the line covers: unsmoothed it costs a
        // third of a smoothed one (eight strips at DPR 1: 10 → 3 ms).
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.drawPolygon(panorama::curveArea(columns, m_pano.noiseFloor, h, strip.width()));
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The line as separate segments: past one device pixel wide (DPR 2) a polyline goes
        // through the stroker with a join per column, segments through the direct line
        // rasteriser (eight strips at DPR 2: 60 → 5 ms).
        const QPolygonF line = panorama::curveLine(columns, m_pano.noiseFloor, h);
        QVector<QLineF> segments;
        segments.reserve(line.size());
        // Starts at 1 because each segment joins a point to the one before it: 300 points give 299
        // segments, and a single point gives none.
        for (qsizetype i = 1; i < line.size(); ++i) {
            segments.append(QLineF(line[i - 1], line[i]));
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withOpacity(band, 0.9), 1, Qt::SolidLine, Qt::SquareCap));
        painter.drawLines(segments);
        // Drawn only when a hop is set and hopShade yields a stretch for it. It comes after the
        // curve, so it lightens the curve as well.
        if (m_hop) {
            if (const auto shade =
                    panorama::hopShade(*m_hop, m_sampleRate, m_pano.range, strip.width())) {
                painter.fillRect(QRectF(shade->x0, 0, shade->x1 - shade->x0, h),
                                 QColor(255, 255, 255, 15));
            }
        }
    }

    // Dots from pixmaps drawn once per colour: 250 smoothed circles and glows a strip cost more
    // than the rest of it.
    const Timestamp now = m_clock();
    const double dpr = painter.device()->devicePixelRatioF();
    // The two references stay valid together because each kind has its own cache slot; the second
    // call can't replace the first pixmap.
    const QPixmap& plain = dotPixmap(band, false, dpr);
    const QPixmap& fresh = dotPixmap(band, true, dpr);
    for (const ActiveSignal& s : m_signals) {
        const QPointF c = dotCenter(s) - strip.topLeft();
        const QPixmap& dot = panorama::isFresh(s.lastSeen, now) ? fresh : plain;
        // The pixmap's width is in device pixels, so it is divided by the ratio before halving. A
        // pixmap 42 wide at a ratio of 2 is centred with an offset of 10.5.
        const double half = dot.width() / dpr / 2;
        painter.drawPixmap(QPointF(c.x() - half, c.y() - half), dot);
    }
}

// Keeps one pixmap per kind and redraws it when the band colour or the pixel ratio changes. The
// reference refers to the cache, so a later call for the same kind can change what it shows.
const QPixmap& ScannerPanoramaRow::dotPixmap(const QColor& band, bool fresh, double dpr) {
    DotCache& cache = m_dots[fresh ? 1 : 0];
    if (cache.pixmap.isNull() || cache.color != band || cache.dpr != dpr) {
        const double r = panorama::kDotDiameter / 2;
        const double outer = fresh ? r + 6 : r;
        // One unit is left free on each side for the smoothed edge. A 7 wide dot gives 2 * 3.5 + 2
        // = 9, and with the glow 2 * 9.5 + 2 = 21.
        const double side = std::ceil(2 * outer + 2);
        cache.pixmap = QPixmap(QSize(static_cast<int>(side * dpr), static_cast<int>(side * dpr)));
        cache.pixmap.setDevicePixelRatio(dpr);
        // A new pixmap starts with undefined contents, which would show around the dot.
        cache.pixmap.fill(Qt::transparent);
        cache.color = band;
        cache.dpr = dpr;
        QPainter p(&cache.pixmap);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        const QPointF c(side / 2, side / 2);
        if (fresh) {
            // The glow: a few soft rings in the band colour under the white dot.
            QRadialGradient glow(c, outer);
            glow.setColorAt(0, withOpacity(band, 0.9));
            glow.setColorAt(1, withOpacity(band, 0.0));
            p.setBrush(glow);
            p.drawEllipse(c, outer, outer);
            p.setBrush(Qt::white);
        } else {
            p.setBrush(band);
        }
        p.drawEllipse(c, r, r);
    }
    return cache.pixmap;
}

void ScannerPanoramaRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (const ActiveSignal* s = signalAt(event->position())) {
            // Copied because a receiver of the signal may call setContent, which replaces the list
            // that s points into.
            const ActiveSignal copy = *s;
            Q_EMIT dotClicked(copy);
            return;
        }
    }
    QWidget::mouseReleaseEvent(event);
}

bool ScannerPanoramaRow::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const ActiveSignal* s = signalAt(help->pos())) {
            QToolTip::showText(help->globalPos(), signalrow::plainToolTip(panorama::dotTooltip(*s)),
                               this);
        } else {
            // Between dots a tooltip still on show is taken down, so it doesn't linger for a
            // signal the pointer has left.
            QToolTip::hideText();
        }
        return true;
    }
    if (event->type() == QEvent::MouseMove) {
        auto* move = static_cast<QMouseEvent*>(event);
        // Only the cursor is settled here; the move then goes on to the base class like any other
        // event.
        setCursor(signalAt(move->position()) != nullptr ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    return QWidget::event(event);
}
