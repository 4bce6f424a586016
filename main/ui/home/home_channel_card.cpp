// SPDX-License-Identifier: MIT
#include "ui/home/home_channel_card.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/radio/presets.h"
#include "ui/activity/activity_hour_profile.h"
#include "ui/activity/activity_paint.h"
#include "ui/activity/activity_rules.h"
#include "ui/design/buttons.h"
#include "ui/design/icon_tile.h"
#include "ui/design/icons.h"
#include "ui/design/labels.h"
#include "ui/design/live_dot.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/home/home_rules.h"

namespace {

// The typical day with a faint baseline under it.
class DayBars : public HourProfile {
public:
    using HourProfile::HourProfile;

protected:
    // The baseline goes down first, so the bars are painted over it.
    void paintEvent(QPaintEvent* event) override {
        {
            // The inner scope ends this painter before the base class paints: Qt allows only one
            // active painter on a widget at a time.
            QPainter p(this);
            p.fillRect(QRectF(0, height() - 1, width(), 1),
                       withOpacity(primaryInk(themeFor(this)), 0.1));
        }
        HourProfile::paintEvent(event);
    }
};

}  // namespace

// Builds the whole card from the values passed in. The texts, the bell and the on-air state are
// settled here and have no setters, so a change in the channel needs a new card;
// HomeScreen::refresh() makes one.
ChannelCard::ChannelCard(const ChannelActivity& channel, const WeekProfile& hourly, Timestamp now,
                         bool scanning, QWidget* parent)
    : QWidget(parent), m_onAir(scanning && heardWithinOnAir(channel.lastHeard, now)) {
    const Theme& theme = Theme::current();
    const QColor band = theme.color(channel.presetID);
    // Null for an id the presets do not have; the tile then falls back to the "waveform" symbol.
    const ListenPreset* preset = Presets::byID(channel.presetID);
    setAttribute(Qt::WA_Hover);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Space::m, Space::m, Space::m, Space::m);
    column->setSpacing(Space::s);

    auto* header = new QHBoxLayout;
    header->setSpacing(Space::xs);
    header->addWidget(new IconTile(preset ? preset->symbol : QStringLiteral("waveform"), band,
                                   TileSize::Regular, this));
    auto* name = new ThemedLabel(channelCardBandName(channel.presetID), TypeScale::captionStrong(),
                                 TextRole::Primary, this);
    // The palette replaces the colour of the label's text role with the band's own colour, to
    // match the icon tile.
    QPalette pal = name->palette();
    pal.setColor(QPalette::WindowText, band);
    name->setPalette(pal);
    header->addWidget(name);
    header->addStretch(1);
    // An on-air card gets the dot in place of the bell. m_bell then stays null, so callers of
    // bell() have to check it.
    if (m_onAir) {
        header->addWidget(new LiveDot(theme.green, this));
        header->addWidget(
            new ThemedLabel(QStringLiteral("On air"), TypeScale::caption(), TextRole::Dim, this));
    } else {
        auto* bell = new QToolButton(this);
        bell->setAutoRaise(true);
        bell->setIcon(
            Icons::icon(channel.alert ? u"bell.fill" : u"bell",
                        {channel.alert ? theme.amber : theme.textFaint, std::nullopt, std::nullopt},
                        IconWeight::Semibold));
        bell->setToolTip(bellTooltip(channel.alert));
        bell->setAccessibleName(bellTooltip(channel.alert));
        // A click only emits the signal and leaves the icon as it is. HomeScreen flips the alert
        // in the log, and the card built after that shows the new state.
        connect(bell, &QToolButton::clicked, this, &ChannelCard::alertToggled);
        m_bell = bell;
        header->addWidget(bell);
    }
    column->addLayout(header);

    auto* freq = new QHBoxLayout;
    freq->setSpacing(0);
    // Number and unit differ in size, so both are aligned on the baseline to read as one line of
    // text.
    freq->addWidget(new ThemedLabel(channelCardFrequency(channel.frequency),
                                    designFont(22, QFont::Medium, true), TextRole::Primary, this),
                    0, Qt::AlignBaseline);
    freq->addWidget(new ThemedLabel(QStringLiteral(" MHz"), designFont(12), TextRole::Dim, this), 0,
                    Qt::AlignBaseline);
    freq->addStretch(1);
    auto* block = new QVBoxLayout;
    block->setSpacing(2);
    block->addLayout(freq);
    block->addWidget(new ElidedLabel(channelCardHistory(channel, now), TypeScale::caption(),
                                     TextRole::Dim, this));
    column->addLayout(block);

    auto* day = new QWidget(this);
    day->setToolTip(QStringLiteral("How busy this channel is through a typical day"));
    auto* dayLayout = new QVBoxLayout(day);
    dayLayout->setContentsMargins(0, 0, 0, 0);
    dayLayout->setSpacing(3);
    auto* bars = new DayBars(day);
    bars->setValues(hourly, band);
    bars->setFixedHeight(26);
    dayLayout->addWidget(bars);
    auto* axis = new QHBoxLayout;
    axis->setSpacing(0);
    const QStringList labels = {QStringLiteral("00"), QStringLiteral("06"), QStringLiteral("12"),
                                QStringLiteral("18"), QStringLiteral("24")};
    // A stretch goes between neighbours but not after the last label: five labels get four
    // stretches, which puts "00" at the left edge of the bars and "24" at the right.
    for (int i = 0; i < labels.size(); ++i) {
        axis->addWidget(
            new ThemedLabel(labels[i], designFont(9.5, QFont::Normal, true), TextRole::Faint, day));
        if (i + 1 < labels.size()) {
            axis->addStretch(1);
        }
    }
    dayLayout->addLayout(axis);
    column->addWidget(day);

    auto* footer = new QHBoxLayout;
    // busyText() returns an empty string when there is activity but fewer than six hours are
    // covered. The label still takes the stretch of the row, so Listen stays at the right edge.
    auto* busy = new ElidedLabel(busyText(hourPeak(hourly), hoursCovered(hourly)),
                                 TypeScale::caption(), TextRole::Faint, this);
    busy->setToolTip(
        QStringLiteral("Sondrelix learns a channel's busy hours from scans at "
                       "different times of day"));
    footer->addWidget(busy, 1);
    m_listen = new PillButton(QStringLiteral("Listen"), QStringLiteral("headphones"), this);
    connect(m_listen, &QAbstractButton::clicked, this, &ChannelCard::listenRequested);
    footer->addWidget(m_listen);
    column->addLayout(footer);
}

void ChannelCard::paintEvent(QPaintEvent* /*event*/) {
    const Theme& theme = themeFor(this);
    QPainter p(this);
    // Hovering raises the opacity of the fill from 0.045 to 0.07. The outline depends on the
    // on-air state alone: accent colour and a width of 1 on air, a hairline otherwise.
    paintRoundedPanel(
        p, rect(), Radius::medium, withOpacity(primaryInk(theme), m_hover ? 0.07 : 0.045),
        m_onAir ? withOpacity(theme.accent, 0.7) : theme.stroke, m_onAir ? 1.0 : kHairline);
}

// Emits the same signal as the Listen button, so the receiver needs one connection for both.
// Double clicks with other buttons do nothing.
void ChannelCard::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        Q_EMIT listenRequested();
    }
}

void ChannelCard::enterEvent(QEnterEvent* /*event*/) {
    m_hover = true;
    // paintEvent() reads m_hover, so the flag shows only after a repaint is requested;
    // leaveEvent() does the same on the way out.
    update();
}

void ChannelCard::leaveEvent(QEvent* /*event*/) {
    m_hover = false;
    update();
}
