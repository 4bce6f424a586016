// SPDX-License-Identifier: MIT
#include "ui/station/channel_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/common/formatters.h"
#include "ui/design/icons.h"
#include "ui/design/labels.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/station/hour_bars.h"
#include "ui/station/station_tabs_rules.h"
#include "ui/station/tab_parts.h"

// Lays out one logged channel with a star button, its frequency over a detail line, its hour bars
// and a listen button. The row keeps a copy of the channel; setModel replaces that copy and
// refreshes what is shown, and the buttons report from it through signals. The row carries out
// neither action itself, so whoever owns it must connect to the signals and pass changed data back
// through setModel.
ChannelRow::ChannelRow(const StationHistory::Channel& channel, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, int(Space::xs), 0, int(Space::xs));
    row->setSpacing(int(Space::s));
    m_star = new QToolButton(this);
    m_star->setAutoRaise(true);
    // The signal carries the wanted state, the opposite of the stored one. The click itself leaves
    // the copy and the icon alone, so the star changes only when setModel brings a channel with
    // the new state.
    connect(m_star, &QToolButton::clicked, this,
            [this] { Q_EMIT starToggled(m_channel.freq, !m_channel.starred); });
    row->addWidget(m_star);
    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    m_freq = new ThemedLabel(QString(), TypeScale::number(), TextRole::Primary, this);
    m_detail = new ElidedLabel(QString(), TypeScale::caption(), TextRole::Dim, this);
    text->addWidget(m_freq);
    text->addWidget(m_detail);
    // The text column takes the spare width, which keeps the bars and the listen button at the
    // right edge.
    row->addLayout(text, 1);
    row->addSpacing(int(Space::xs));
    m_bars = new HourBars({}, this);
    row->addWidget(m_bars);
    m_listen = new QToolButton(this);
    m_listen->setIcon(Icons::icon(QStringLiteral("headphones")));
    m_listen->setToolTip(QStringLiteral("Listen through the station"));
    m_listen->setAccessibleName(QStringLiteral("Listen"));
    connect(m_listen, &QToolButton::clicked, this,
            [this] { Q_EMIT listenRequested(m_channel.freq, m_channel.mode); });
    row->addWidget(m_listen);
    // Comes last because it writes to the widgets created above.
    setModel(channel);
}

void ChannelRow::setModel(const StationHistory::Channel& channel) {
    // The click handlers read this copy when they fire, so refilling the row needs no
    // reconnecting.
    m_channel = channel;
    const Theme& theme = Theme::current();
    // The tint is fixed into the icon here, from the theme current at this call.
    m_star->setIcon(channel.starred ? Icons::icon(QStringLiteral("star.fill"), tinted(theme.amber))
                                    : Icons::icon(QStringLiteral("star"), tinted(theme.textFaint)));
    m_star->setToolTip(channel.starred ? QStringLiteral("Stop alerting for this channel")
                                       : QStringLiteral("Alert when this channel is on air"));
    // The button has only an icon, so its accessible name has to carry the state as well.
    m_star->setAccessibleName(channel.starred ? QStringLiteral("Starred") : QStringLiteral("Star"));
    m_freq->setText(formatMHz(channel.freq, 4));
    m_detail->setText(channelDetail(channel));
    m_bars->setValues(channel.profile);
}

void ChannelRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(themeFor(this).stroke, 1));
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}
