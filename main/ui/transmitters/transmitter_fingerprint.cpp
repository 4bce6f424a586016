// SPDX-License-Identifier: MIT
#include "ui/transmitters/transmitter_fingerprint.h"

#include <QPainter>

#include "ui/activity/activity_paint.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/transmitters/transmitter_rules.h"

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
    QFont small = designFont(10);
    paintLeadingText(p, {w / 2 + 4, 8}, QStringLiteral("channel centre"), small, theme.textFaint);

    const FingerprintScale scale = fingerprintScale(m_all);
    QFont tagFont = designFont(11, QFont::Bold);
    for (const Transmitter& t : m_all) {
        const auto mark = fingerprintMark(t, scale, w, h);
        if (!mark) {
            continue;
        }
        const bool lit = t.id == m_highlight;
        const QColor colour = lit ? theme.teal : withOpacity(ink, 0.35);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(colour, lit ? 0.18 : 0.08));
        p.drawEllipse(mark->centre, mark->rx, mark->ry);
        p.setBrush(colour);
        p.drawEllipse(mark->centre, 4, 4);
        paintLeadingText(p, mark->centre + QPointF(8, -8), t.tag, tagFont,
                         lit ? theme.teal : theme.textDim);
    }
}
