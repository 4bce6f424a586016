// SPDX-License-Identifier: MIT
#include "ui/listen/listen_hero.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/common/formatters.h"
#include "core/engine/radio_engine.h"
#include "ui/design/buttons.h"
#include "ui/design/edit_frequency_notice.h"
#include "ui/design/hero_frequency.h"
#include "ui/design/icon_tile.h"
#include "ui/design/icons.h"
#include "ui/design/labels.h"
#include "ui/design/signal_meter.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/listen/choice_row.h"
#include "ui/listen/fine_tune.h"
#include "ui/listen/listen_text_rules.h"
#include "ui/listen/mode_picker.h"
#include "ui/listen/now_on_air.h"
#include "ui/listen/reception_status.h"

namespace {

// Builds the tuning header and keeps it in step with the radio engine. The constructor lays out a
// tuning column, the on-air card and a power column in one row, with the on-air line under it,
// then connects engine signals to small refresh methods that read the engine and write the
// widgets. Power and channel-step presses go the other way, into the engine. refreshRds records
// whether there is station data to show, and placeOnAir weighs that against the free width to pick
// card, line or neither; resizes and layout requests run it again.
QPushButton* iconButton(const QString& symbol, const QString& tip, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setIcon(Icons::icon(symbol));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(tip);
    return button;
}

}  // namespace

ListenHero::ListenHero(RadioEngine& radio, QWidget* parent) : QWidget(parent), m_radio(radio) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(Space::s);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Space::l);
    outer->addLayout(row);
    m_row = row;

    auto* tuning = new QVBoxLayout();
    tuning->setSpacing(Space::s);
    auto* heading = new QHBoxLayout();
    heading->setSpacing(Space::xs);
    m_tile =
        new IconTile(QStringLiteral("dial.medium"), Theme::current().blue, TileSize::Regular, this);
    m_name = new ThemedLabel(QString(), TypeScale::headline(), TextRole::Primary, this);
    m_subtitle = new ThemedLabel(QString(), TypeScale::callout(), TextRole::Dim, this);
    heading->addWidget(m_tile);
    heading->addWidget(m_name);
    heading->addWidget(m_subtitle);
    heading->addStretch(1);
    tuning->addLayout(heading);

    auto* freqRow = new QHBoxLayout();
    freqRow->setSpacing(Space::s);
    auto* previous =
        iconButton(QStringLiteral("chevron.left"), QStringLiteral("Previous channel"), this);
    auto* next = iconButton(QStringLiteral("chevron.right"), QStringLiteral("Next channel"), this);
    m_frequency = new HeroFrequency(radio, this);
    auto* keyboard =
        iconButton(QStringLiteral("keyboard"), QStringLiteral("Type a frequency (Ctrl+L)"), this);
    freqRow->addWidget(previous, 0, Qt::AlignVCenter);
    freqRow->addWidget(m_frequency, 0, Qt::AlignVCenter);
    freqRow->addWidget(next, 0, Qt::AlignVCenter);
    freqRow->addWidget(keyboard, 0, Qt::AlignVCenter);
    freqRow->addStretch(1);
    tuning->addLayout(freqRow);
    // Tab follows the row as it reads: the frequency was made after the next-channel button.
    setTabOrder(previous, m_frequency);
    // Each call puts its second widget right after its first, so the pairs have to be set in
    // reading order: previous, frequency, next, keyboard.
    setTabOrder(m_frequency, next);
    setTabOrder(next, keyboard);
    connect(previous, &QPushButton::clicked, this, [this] { m_radio.step(-1); });
    connect(next, &QPushButton::clicked, this, [this] { m_radio.step(1); });
    connect(keyboard, &QPushButton::clicked, this, [] { EditFrequencyNotice::post(); });

    auto* statusRow = new QHBoxLayout();
    statusRow->setSpacing(Space::s);
    m_badge = new QPushButton(this);
    m_badge->setFont(TypeScale::callout());
    m_badge->setIcon(Icons::icon(QStringLiteral("chevron.down")));
    m_badge->setIconSize(QSize(9, 9));
    m_badge->setLayoutDirection(Qt::RightToLeft);  // the chevron after the text
    connect(m_badge, &QPushButton::clicked, this, &ListenHero::toggleModePopover);
    m_meter = new SignalMeter(this);
    m_status = new ReceptionStatus(radio, this);
    statusRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    statusRow->addWidget(m_meter, 0, Qt::AlignVCenter);
    statusRow->addWidget(m_status, 0, Qt::AlignVCenter);
    statusRow->addStretch(1);
    tuning->addLayout(statusRow);
    m_fineTune = new FineTune(radio, this);
    tuning->addWidget(m_fineTune);
    row->addLayout(tuning, 0);
    m_tuning = tuning;

    // Right after the tuning column. It takes the free width first, up to its 380 pt; what is
    // left past that goes before the power column, not around the card. It gives up width before
    // the tuning column does, and steps aside when what is left cannot show it (placeOnAir).
    m_onAir = new NowOnAir(this);
    row->addWidget(m_onAir, 100, Qt::AlignVCenter);
    m_onAirSpacer = new QWidget(this);
    // It has no width of its own, but while visible it adds one more row spacing after the card.
    // placeOnAir hides it together with the card so that this gap goes too.
    m_onAirSpacer->setFixedWidth(0);
    row->addWidget(m_onAirSpacer);
    row->addStretch(1);

    auto* power = new QVBoxLayout();
    power->setSpacing(Space::xs);
    power->addStretch(1);
    m_power =
        new PowerButton(false, 44, QStringLiteral("stop.fill"), QStringLiteral("play.fill"), this);
    m_caption = new ThemedLabel(QString(), TypeScale::caption(), TextRole::Dim, this);
    power->addWidget(m_power, 0, Qt::AlignHCenter);
    power->addWidget(m_caption, 0, Qt::AlignHCenter);
    power->addStretch(1);
    row->addLayout(power);
    m_powerColumn = power;
    m_onAirLine = new NowOnAirLine(this);
    // A child that was not hidden explicitly would appear along with the hero. placeOnAir shows
    // the line later, when there is station data but no room for the card.
    m_onAirLine->hide();
    outer->addWidget(m_onAirLine);
    connect(m_power, &QAbstractButton::clicked, this, &ListenHero::pressPower);

    connect(&m_radio, &RadioEngine::frequencyChanged, this, &ListenHero::refreshHeading);
    // A braced list deduces a single type, so signals named together here must share one
    // signature.
    for (auto signal : {&RadioEngine::activityChanged, &RadioEngine::devicesChanged}) {
        connect(&m_radio, signal, this, &ListenHero::refreshPower);
    }
    for (auto signal : {&RadioEngine::modeChanged, &RadioEngine::bandwidthChanged}) {
        connect(&m_radio, signal, this, &ListenHero::refreshMode);
    }
    for (auto signal : {&RadioEngine::signalDBChanged, &RadioEngine::noiseFloorChanged,
                        &RadioEngine::bandwidthChanged}) {
        connect(&m_radio, signal, this, &ListenHero::refreshLevels);
    }
    for (auto signal : {&RadioEngine::rdsChanged, &RadioEngine::modeChanged}) {
        connect(&m_radio, signal, this, &ListenHero::refreshRds);
    }
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, &ListenHero::refreshHeading);
    // The signals report only later changes, so the first fill is done by hand. refreshRds comes
    // last because it ends in placeOnAir, which measures the columns once their texts and the
    // fine-tune row are set.
    refreshHeading();
    refreshPower();
    refreshMode();
    refreshLevels();
    refreshRds();
}

// Runs on a frequency or theme change. The subtitle is shown again for a preset because manual
// tuning hides it, and the tile colour is read anew because it comes from the theme.
void ListenHero::refreshHeading() {
    const ListenPreset* preset = m_radio.preset();
    const Theme& t = themeFor(this);
    if (preset != nullptr) {
        m_tile->setSymbol(preset->symbol);
        m_tile->setColor(t.color(preset->id));
        m_name->setText(preset->name);
        m_subtitle->setText(preset->subtitle);
        m_subtitle->show();
    } else {
        m_tile->setSymbol(QStringLiteral("dial.medium"));
        m_tile->setColor(t.blue);
        m_name->setText(QStringLiteral("Manual tuning"));
        m_subtitle->hide();
    }
}

void ListenHero::refreshPower() {
    const Activity a = m_radio.activity();
    m_power->setOn(a == Activity::listening || a == Activity::replaying);
    // Disabled only when there is no device and the engine is idle: if the devices go while
    // something is still running, the button stays usable to stop it. pressPower relies on this
    // flag.
    m_power->setEnabled(!(m_radio.devices().empty() && a == Activity::idle));
    m_caption->setText(a == Activity::listening ? QStringLiteral("Stop")
                                                : QStringLiteral("Listen"));
}

void ListenHero::pressPower() {
    // The space bar reaches this method without going through the button, so the disabled state
    // has to be checked here.
    if (!m_power->isEnabled()) {
        return;
    }
    if (m_radio.activity() == Activity::replaying) {
        m_radio.stop();
    } else {
        m_radio.toggle();
    }
}

// The badge joins mode and bandwidth, so a change in either rebuilds the whole text. Both usb and
// lsb read "Sideband" there, and only these two show the fine-tune row.
void ListenHero::refreshMode() {
    const DemodMode mode = m_radio.mode();
    m_badge->setText(listen_text::modeBadgeName(mode) + QStringLiteral("  ")
                     + formatBW(m_radio.bandwidth()));
    m_fineTune->setVisible(mode == DemodMode::usb || mode == DemodMode::lsb);
}

void ListenHero::refreshLevels() {
    // Read once and handed to both, so the meter and the status words work from the same value.
    const float snr = m_radio.channelSNR();
    m_meter->setSnr(snr);
    m_status->setSnr(snr);
}

void ListenHero::refreshRds() {
    const RDSInfo& rds = m_radio.rds();
    const bool shown = m_radio.mode() == DemodMode::wfm
                       && (rds.stationName.has_value() || rds.radioText.has_value());
    // Both views get the data even when neither will show, so placeOnAir can swap card and line on
    // a resize without fetching it again.
    m_onAir->setRds(rds);
    m_onAirLine->setRds(rds);
    m_onAirWanted = shown;
    placeOnAir();
}

int ListenHero::onAirRoom() const {
    // The row with the card: tuning, card, spacer and power, three gaps between them.
    const int spacing = m_row->spacing();
    // Size hints, not current widths, keep the result independent of whether the card is shown
    // now, so showing it cannot undo the decision. With a width of 700, hints of 380 and 60 and a
    // spacing of 20, the room is 700 - 380 - 60 - 60 = 200.
    return contentsRect().width() - m_tuning->sizeHint().width() - m_powerColumn->sizeHint().width()
           - 3 * spacing;
}

void ListenHero::placeOnAir() {
    const bool shown = m_onAirWanted && onAirRoom() >= m_onAir->smallestWidth();
    // Equal values mean the card is in the opposite state to the one wanted. isHidden is the
    // widget's own flag, so this also works while the hero is off screen, where isVisible would be
    // false for the card either way.
    if (m_onAir->isHidden() == shown) {
        m_onAir->setVisible(shown);
        m_onAirSpacer->setVisible(shown);
    }
    const bool below = m_onAirWanted && !shown;
    if (m_onAirLine->isHidden() == below) {
        m_onAirLine->setVisible(below);
    }
}

void ListenHero::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOnAir();
}

bool ListenHero::event(QEvent* event) {
    // A longer status or mode text widens the tuning column and leaves the card less room.
    if (event->type() == QEvent::LayoutRequest) {
        placeOnAir();
    }
    return QWidget::event(event);
}

void ListenHero::toggleModePopover() {
    if (m_modePopover != nullptr && m_modePopover->isVisible()) {
        m_modePopover->close();
        return;
    }
    // The popover is built on first use and then reopened. The QPointer turns null if the popover
    // is destroyed, and the next click builds a new one.
    if (m_modePopover == nullptr) {
        m_modePopover = new Popover(m_badge, PopoverEdge::below);
        auto* picker = new ModePicker(m_radio);
        m_modePopover->setContent(picker);
        // The keyboard starts on the mode in use, not on the first of the list.
        m_modePopover->setFocusPick([picker] { return picker->currentChoice(); });
    }
    m_modePopover->open();
}
