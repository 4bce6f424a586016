// SPDX-License-Identifier: MIT
#include "ui/transmitters/transmitter_fingerprint.h"

#include <QFontMetricsF>
#include <QPainter>

#include "ui/activity/activity_paint.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/transmitters/transmitter_rules.h"

// Draws a channel's radios as one plot, worked out afresh on every paint from the stored copies
// and the widget's present size. New radios and the highlight are only stored together, followed
// by a request to repaint. Painting takes one scale over all the radios, turns each into a mark on
// that scale, lets the rules place the texts around the dots, and only then draws caption and
// marks.
ChannelFingerprint::ChannelFingerprint(QWidget* parent) : QWidget(parent) {
    setFixedHeight(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Radios on this channel"));
}

void ChannelFingerprint::setTransmitters(std::vector<Transmitter> all, const QUuid& highlight) {
    m_all = std::move(all);
    m_highlight = highlight;
    update();
}

void ChannelFingerprint::paintEvent(QPaintEvent* /*event*/) {
    const Theme& theme = themeFor(this);
    const QColor ink = primaryInk(theme);
    const double w = width(), h = height();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(ink, 0.03));
    p.drawRoundedRect(rect(), Radius::medium, Radius::medium);

    QPen dash(withOpacity(ink, 0.12), 1);
    dash.setDashPattern({3, 3});
    p.setPen(dash);
    p.drawLine(QPointF(w / 2, 0), QPointF(w / 2, h));
    const QFont small = designFont(10);
    const QString caption = QStringLiteral("channel centre");
    const QFontMetricsF captionMetrics(small);

    const FingerprintScale scale = fingerprintScale(m_all);
    const QFont tagFont = designFont(11, QFont::Bold);
    const QFontMetricsF tagMetrics(tagFont);
    struct Shown {
        const Transmitter* t;
        FingerprintMark mark;
    };
    std::vector<Shown> shown;
    std::vector<QPointF> dots;
    std::vector<QSizeF> tagSizes;
    // A radio with an offset, level or spread that is not finite gets no mark. The three vectors
    // grow together, so one index names the same radio in each and in labels.tags below. The
    // pointers into m_all hold because painting does not change it.
    for (const Transmitter& t : m_all) {
        if (const auto mark = fingerprintMark(t, scale, w, h)) {
            shown.push_back({&t, *mark});
            dots.push_back(mark->centre);
            tagSizes.emplace_back(tagMetrics.horizontalAdvance(t.tag), tagMetrics.height());
        }
    }
    // Placed after the loop because the caption's spot depends on where every dot and tag ends up.
    const FingerprintLabels labels = fingerprintLabels(
        dots, tagSizes, {captionMetrics.horizontalAdvance(caption), captionMetrics.height()}, w, h);
    paintLeadingText(p, {labels.caption.left(), labels.caption.center().y()}, caption, small,
                     theme.textFaint);

    // Marks are painted in the order of m_all, so a later one covers an earlier one, highlighted
    // or not.
    for (size_t i = 0; i < shown.size(); ++i) {
        const Transmitter& t = *shown[i].t;
        const FingerprintMark& mark = shown[i].mark;
        const bool lit = t.id == m_highlight;
        const QColor colour = lit ? theme.teal : withOpacity(ink, 0.35);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(colour, lit ? 0.18 : 0.08));
        p.drawEllipse(mark.centre, mark.rx, mark.ry);
        p.setBrush(colour);
        p.drawEllipse(mark.centre, 4, 4);
        const QRectF tag = labels.tags[i];
        paintLeadingText(p, {tag.left(), tag.center().y()}, t.tag, tagFont,
                         lit ? theme.teal : theme.textDim);
    }
}
