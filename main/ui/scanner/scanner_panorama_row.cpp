// SPDX-License-Identifier: MIT
#include "ui/scanner/scanner_panorama_row.h"

#include <algorithm>
#include <cmath>

#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "core/radio/presets.h"
#include "ui/design/audit_text.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"
#include "ui/scanner/scanner_glyphs.h"
#include "ui/scanner/scanner_panorama_rules.h"
#include "ui/scanner/scanner_signal_rules.h"

namespace {

// Draws one band strip, a title line above a level curve with a dot per found signal, and handles
// clicks and tooltips on the dots. setContent() stores the data and asks for a repaint;
// paintEvent() then draws from those fields. The title layout is cached by width, and since the
// range may need a second line, the same layout decides the widget's height and the strip's
// position. Painting and hit testing both place dots through dotCenter(), so they agree. The area
// image and the dot pixmaps are kept between paints.
const QFont& nameFont() {
    static const QFont f = designFont(12, QFont::DemiBold);
    return f;
}
const QFont& smallFont() {
    static const QFont f = designFont(11);
    return f;
}

}  // namespace

ScannerPanoramaRow::ScannerPanoramaRow(std::function<Timestamp()> clock, QWidget* parent)
    : QWidget(parent), m_clock(std::move(clock)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without tracking, moves arrive only while a button is down and event() could not change the
    // cursor on hover.
    setMouseTracking(true);
}

void ScannerPanoramaRow::setContent(const BandPanorama& pano, bool showTitle,
                                    std::vector<ActiveSignal> found, std::optional<double> hop,
                                    double sampleRate) {
    // Read before the fields below change, so that it tells whether the old title used a second
    // line.
    const bool rangeLine = titleLayout().rangeLine;
    // The title's texts: the band (or the strip's id), the range and the count.
    const bool sameTitle = showTitle == m_showTitle && pano.presetID == m_pano.presetID
                           && pano.id == m_pano.id && pano.range == m_pano.range
                           && found.size() == m_signals.size();
    m_pano = pano;
    m_showTitle = showTitle;
    m_signals = std::move(found);
    m_hop = hop;
    m_sampleRate = sampleRate;
    if (!sameTitle) {
        // A widget's width is not negative, so -1 matches none and the next titleLayout() call
        // lays the title out anew.
        m_titleWidth = -1;
    }
    if (titleLayout().rangeLine != rangeLine) {
        updateGeometry();  // the title gained or lost its second line
    }
    update();
}

QSize ScannerPanoramaRow::sizeHint() const {
    return QSize(300, heightForWidth(300));
}

QSize ScannerPanoramaRow::minimumSizeHint() const {
    return QSize(120, static_cast<int>(kTitleHeight + kTitleGap + panorama::kStripHeight));
}

int ScannerPanoramaRow::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(titleHeight(width) + kTitleGap + panorama::kStripHeight));
}

double ScannerPanoramaRow::titleHeight(int width) const {
    // The cached layout belongs to the current width; a width that a layout merely asks about is
    // worked out afresh and leaves the cache alone.
    const bool twoLines =
        width == this->width() ? titleLayout().rangeLine : layTitle(width).rangeLine;
    return kTitleHeight + (twoLines ? kRangeLineHeight : 0.0);
}

QRectF ScannerPanoramaRow::stripRect() const {
    return QRectF(0, titleHeight(width()) + kTitleGap, width(), panorama::kStripHeight);
}

QPointF ScannerPanoramaRow::dotCenter(const ActiveSignal& signal) const {
    const QRectF strip = stripRect();
    return {strip.left() + panorama::frequencyToX(signal.frequency, m_pano.range, strip.width()),
            strip.top() + panorama::kDotTop};
}

const ActiveSignal* ScannerPanoramaRow::signalAt(QPointF pos) const {
    // A little more than the 7 pt dot, so it is easy to hit.
    constexpr double kHitRadius = 6;
    // Dots are painted in list order, so the search runs backwards and finds the topmost of
    // overlapping dots first. An offset of (3, 5) gives 9 + 25 = 34, within 36, and hits; (4, 5)
    // gives 41 and misses. The result points into m_signals and holds until setContent() replaces
    // it.
    for (auto it = m_signals.rbegin(); it != m_signals.rend(); ++it) {
        const QPointF d = pos - dotCenter(*it);
        if (QPointF::dotProduct(d, d) <= kHitRadius * kHitRadius) {
            return &*it;
        }
    }
    return nullptr;
}

ScannerPanoramaRow::TitleLayout ScannerPanoramaRow::layTitle(double width) const {
    // Without a title the preset stays null, so there is no glyph or name and the range starts at
    // x = 0 on the first line.
    const ListenPreset* preset = m_showTitle ? Presets::byID(m_pano.presetID) : nullptr;
    const QString fullName = preset != nullptr ? preset->name : m_pano.id;
    const QString fullRange = panorama::rangeText(m_pano.range);
    TitleLayout t;
    t.count = panorama::countText(static_cast<int>(m_signals.size()));
    // The count on the right keeps its room. The range follows the name when both fit before
    // it, else it takes a line of its own under the name; only what a line cannot hold is elided.
    const double leftEnd = width - m_text.width(smallFont(), t.count) - kTitleGap;
    double x = 0;
    if (m_showTitle) {
        if (preset != nullptr) {
            t.glyph = true;
            x += 20 + 8;
        }
        t.name = elideText(QFontMetricsF(nameFont()), fullName, Qt::ElideRight,
                           std::max(0.0, leftEnd - x));
        t.nameX = x;
        const double afterName = x + m_text.width(nameFont(), t.name) + 8;
        // Say leftEnd is 250 and the name, after a glyph, is 100 wide: afterName is 28 + 100 + 8 =
        // 136. A range 110 wide ends at 246 and stays on the line; one 120 wide would end at 256
        // and moves below, where x still marks the name's left edge.
        if (afterName + m_text.width(smallFont(), fullRange) > leftEnd) {
            t.rangeLine = true;
        } else {
            x = afterName;
        }
    }
    const double rangeEnd = t.rangeLine ? width : leftEnd;
    t.range = elideText(QFontMetricsF(smallFont()), fullRange, Qt::ElideRight,
                        std::max(0.0, rangeEnd - x));
    if (t.range == QStringLiteral("\u2026")) {
        t.range.clear();
    }
    t.rangeX = x;
    return t;
}

const ScannerPanoramaRow::TitleLayout& ScannerPanoramaRow::titleLayout() const {
    if (m_titleWidth != width()) {
        m_title = layTitle(width());
        m_titleWidth = width();
    }
    return m_title;
}

void ScannerPanoramaRow::paintTitle(QPainter& painter, const QColor& band) {
    const Theme& theme = themeFor(this);
    const TitleLayout& t = titleLayout();
    if (t.glyph) {
        // The glyph is 20 * 0.56 * 1.2 = 13.44 across, centred in a 20 by 20 box with 3.28 on each
        // side. t.glyph is set only when the preset was found, so byID() is not null below.
        const double glyph = 20 * 0.56 * 1.2;
        paintCachedGlyph(painter, QRectF((20 - glyph) / 2, (20 - glyph) / 2, glyph, glyph),
                         Presets::byID(m_pano.presetID)->symbol, band);
    }
    if (m_showTitle) {
        m_text.draw(painter, QRectF(t.nameX, 0, width() - t.nameX, kTitleHeight), t.name,
                    nameFont(), theme.textPrimary);
    }
    const QRectF rangeBox =
        t.rangeLine ? QRectF(t.rangeX, kTitleHeight, width() - t.rangeX, kRangeLineHeight)
                    : QRectF(t.rangeX, 0, width() - t.rangeX, kTitleHeight);
    m_text.draw(painter, rangeBox, t.range, smallFont(), theme.textFaint);
    m_text.draw(painter, QRectF(0, 0, width(), kTitleHeight), t.count, smallFont(),
                m_signals.empty() ? theme.textFaint : band, Qt::AlignRight | Qt::AlignVCenter);
}

const QImage& ScannerPanoramaRow::areaImage(const std::vector<float>& columns, const QColor& band,
                                            double width, double dpr) {
    const double h = panorama::kStripHeight;
    const QSize size(static_cast<int>(std::ceil(width * dpr)),
                     static_cast<int>(std::ceil(h * dpr)));
    if (m_area.size() != size) {
        m_area = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    m_area.setDevicePixelRatio(dpr);
    // The image is reused while its size stays the same and still holds the last curve, so it is
    // cleared first; the loop below writes only the filled pixels.
    m_area.fill(Qt::transparent);
    const std::vector<int> first = panorama::areaFirstRows(
        columns, m_pano.noiseFloor, static_cast<float>(h), width, dpr, size.width(), size.height());
    // A vertical fade from 35 % to 3 % of the band colour, sampled at each row's centre.
    const QRgb top = qPremultiply(withOpacity(band, 0.35).rgba());
    const QRgb bottom = qPremultiply(withOpacity(band, 0.03).rgba());
    const auto mix = [](int a, int b, double t) {
        return static_cast<int>(std::lround(a + (b - a) * t));
    };
    for (int y = 0; y < size.height(); ++y) {
        // Row centre in logical units as a share of the strip: at dpr 2, row 0 lies at 0.5 / 2 =
        // 0.25. The clamp covers a last row that rounding up put partly past h.
        const double t = std::clamp((y + 0.5) / dpr / h, 0.0, 1.0);
        const QRgb c =
            qRgba(mix(qRed(top), qRed(bottom), t), mix(qGreen(top), qGreen(bottom), t),
                  mix(qBlue(top), qBlue(bottom), t), mix(qAlpha(top), qAlpha(bottom), t));
        auto* line = reinterpret_cast<QRgb*>(m_area.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // first holds the topmost filled row of each column; a value at or past the image
            // height leaves the column clear.
            if (first[static_cast<size_t>(x)] <= y) {
                line[x] = c;
            }
        }
    }
    return m_area;
}

void ScannerPanoramaRow::paintEvent(QPaintEvent* /*event*/) {
    const Theme& theme = themeFor(this);
    const QColor band = theme.color(m_pano.presetID);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double dpr = painter.device()->devicePixelRatioF();
    // The title comes before the clip and the translation, which last for the rest of the paint.
    paintTitle(painter, band);

    // Strip.
    const QRectF strip = stripRect();
    QPainterPath clip;
    clip.addRoundedRect(strip, 8, 8);
    painter.setClipPath(clip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.scope);
    painter.drawRoundedRect(strip, 6, 6);
    painter.translate(strip.topLeft());

    const float h = static_cast<float>(strip.height());
    const std::vector<float> columns = panorama::columnLevels(m_pano.levels, strip.width());
    if (!columns.empty()) {
        // The fill's only slanted edge is its top, which the line covers, so it needs no
        // smoothing; written into device pixels it costs a fifth of a gradient polygon fill
        // (eight strips at DPR 1: 2.4 → 0.5 ms).
        painter.drawImage(QPointF(0, 0), areaImage(columns, band, strip.width(), dpr));
        // The line as separate segments: past one device pixel wide (DPR 2) a polyline goes
        // through the stroker with a join per column, segments through the direct line
        // rasteriser (eight strips at DPR 2: 60 → 5 ms).
        const QPolygonF line = panorama::curveLine(columns, m_pano.noiseFloor, h);
        QVector<QLineF> segments;
        segments.reserve(line.size());
        // Starting at 1 pairs each point with the one before, so n points give n - 1 segments and
        // a single point gives none.
        for (qsizetype i = 1; i < line.size(); ++i) {
            segments.append(QLineF(line[i - 1], line[i]));
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withOpacity(band, 0.9), 1, Qt::SolidLine, Qt::SquareCap));
        painter.drawLines(segments);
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
    const QPixmap& plain = dotPixmap(band, false, dpr);
    const QPixmap& fresh = dotPixmap(band, true, dpr);
    for (const ActiveSignal& s : m_signals) {
        // The painter is already moved to the strip's corner, while dotCenter() answers in widget
        // coordinates.
        const QPointF c = dotCenter(s) - strip.topLeft();
        const QPixmap& dot = m_hop && panorama::isFresh(s.lastSeen, now) ? fresh : plain;
        const double half = dot.width() / dpr / 2;
        painter.drawPixmap(QPointF(c.x() - half, c.y() - half), dot);
    }
}

bool ScannerPanoramaRow::glows(const ActiveSignal& signal) const {
    return m_hop && panorama::isFresh(signal.lastSeen, m_clock());
}

const QPixmap& ScannerPanoramaRow::dotPixmap(const QColor& band, bool fresh, double dpr) {
    DotCache& cache = m_dots[fresh ? 1 : 0];
    // Each of the two slots keeps one pixmap, redrawn when the colour or pixel ratio changes;
    // separate slots let paintEvent() hold both references at once.
    if (cache.pixmap.isNull() || cache.color != band || cache.dpr != dpr) {
        const double r = panorama::kDotDiameter / 2;
        const double outer = fresh ? r + 6 : r;
        // For a dot 7 across, r is 3.5: a plain pixmap is 2 * 3.5 + 2 = 9 wide and a fresh one 2 *
        // 9.5 + 2 = 21. The extra 2 leaves a margin of 1 around the smoothed edge.
        const double side = std::ceil(2 * outer + 2);
        cache.pixmap = QPixmap(QSize(static_cast<int>(side * dpr), static_cast<int>(side * dpr)));
        cache.pixmap.setDevicePixelRatio(dpr);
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
            // A slot may lead to setContent(), which replaces m_signals and would leave s
            // dangling, so the signal carries a copy.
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
            QToolTip::hideText();
        }
        return true;
    }
    if (event->type() == QEvent::MouseMove) {
        auto* move = static_cast<QMouseEvent*>(event);
        // The move still goes on to QWidget::event() below, so normal mouse handling is kept.
        setCursor(signalAt(move->position()) != nullptr ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    return QWidget::event(event);
}
