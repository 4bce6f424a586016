// SPDX-License-Identifier: MIT
#include "ui/home/home_screen.h"

#include <limits>

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/engine/radio_engine.h"
#include "core/scanner/activity_log.h"
#include "ui/activity/activity_refresh.h"
#include "ui/activity/activity_rules.h"
#include "ui/design/audit_frame.h"
#include "ui/design/buttons.h"
#include "ui/design/icon_tile.h"
#include "ui/design/icons.h"
#include "ui/design/labels.h"
#include "ui/design/paint_util.h"
#include "ui/design/screen_header.h"
#include "ui/design/scroll.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/home/home_card_grid.h"
#include "ui/home/home_channel_card.h"
#include "ui/home/home_live_card.h"
#include "ui/home/home_rules.h"
#include "ui/home/home_station_tile.h"

namespace {

// Keeps the home page in step with the radio engine and the activity log. The constructor builds a
// fixed frame of header and trailing stretch, and refresh() fills the place between them with one
// body widget holding the sections. refresh() reads both sources against a single "now", updates
// the header, and replaces the body only when a text key of its contents differs from the last
// one. Clicks travel the other way, from cards and tiles to the engine or the log. Either of these
// may be null, so the handlers check before each call.
constexpr int kMaxColumn = 1180;

// A starter band: the whole tile is a button.
class StarterTile : public QAbstractButton {
public:
    StarterTile(const ListenPreset& preset, QWidget* parent) : QAbstractButton(parent) {
        // The tile can be reached by Tab as well as by a click; paintEvent() draws the ring that
        // shows it has focus.
        setFocusPolicy(Qt::StrongFocus);
        // The button itself has no text, since the name is drawn by a child label, so assistive
        // tools need it set here.
        setAccessibleName(preset.name);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(Space::s, Space::s, Space::s, Space::s);
        row->setSpacing(Space::s);
        auto* tile =
            new IconTile(preset.symbol, Theme::current().color(preset.id), TileSize::Large, this);
        // The icon and the two labels let mouse events through to the button, so a click anywhere
        // on the tile presses it.
        tile->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(tile);
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        auto* name = new ThemedLabel(preset.name, TypeScale::bodyStrong(), TextRole::Primary, this);
        auto* sub = new ThemedLabel(preset.subtitle, TypeScale::caption(), TextRole::Dim, this);
        sub->setWordWrap(true);
        for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(sub)}) {
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
            text->addWidget(w);
        }
        row->addLayout(text, 1);
    }
    // The tile's content sits in its layout, so the size comes from there. HomeCardGrid uses this
    // hint only for a card that reports no height for width.
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        const Theme& theme = themeFor(this);
        QPainter p(this);
        paintRoundedPanel(p, rect(), Radius::medium, theme.fill, theme.stroke, kHairline);
        if (hasFocus()) {
            // The ring is inset by one pixel on each side, as painting outside the widget's
            // rectangle would be clipped.
            paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), Radius::medium, theme.accent);
        }
    }
};

}  // namespace

// The order matters: refresh() writes to m_header and inserts into m_blocks, so both have to exist
// before it can run. The clock is injected, so the age of everything on the page follows from what
// m_clock returns.
HomeScreen::HomeScreen(const AppContext& context, QWidget* parent, WallClock clock, QTimeZone zone)
    : QWidget(parent), m_context(context), m_clock(std::move(clock)), m_zone(std::move(zone)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* page = new QWidget;
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(page);
    // In a wider window the column stops growing at this width, which also limits how many columns
    // the grids inside can form.
    m_column->setMaximumWidth(kMaxColumn);
    centre->addWidget(m_column, 1);
    m_blocks = new QVBoxLayout(m_column);
    m_blocks->setContentsMargins(Space::l, Space::l, Space::l, Space::l);
    m_blocks->setSpacing(Space::l);

    ScreenHeader::Fields f;
    f.symbol = QStringLiteral("antenna.radiowaves.left.and.right");
    f.color = Theme::current().teal;
    f.title = QStringLiteral("Near you");
    f.info = QStringLiteral(
        "Sondrelix scans every band it can receive and lists what is actually active where you "
        "are. Leave the scan running: the longer it listens, the more it finds, and each channel's "
        "busy hours fill in.");
    f.actionCaption = QStringLiteral("Start scanning");
    f.actionOnSymbol = QStringLiteral("pause.fill");
    f.actionOffSymbol = QStringLiteral("dot.radiowaves.left.and.right");
    m_header = new ScreenHeader(f, m_column);
    connect(m_header, &ScreenHeader::actionTriggered, this, [this] {
        if (m_context.radio) {
            m_context.radio->toggleScan();
        }
    });
    m_blocks->addWidget(m_header);
    // The stretch takes the spare height, so a short page stays at the top. refresh() relies on
    // the header being item 0 and puts the body right after it.
    m_blocks->addStretch(1);
    outer->addWidget(new Scroll(page, this));

    m_refresh = new ActivityRefresh([this] { refresh(); }, this);
    m_refresh->watch(m_context.activityLog, m_context.radio);
    auditFrame(this, QStringLiteral("home"), QString());
    // Fills the page at once rather than leaving it empty until the first callback.
    refresh();
}

// Finds a section by the "sectionTitle" property that makeSection() sets on its box. The starter
// block carries no such property, so it is not found by title. Returns null when there is no body
// yet or the section is not shown at present.
QWidget* HomeScreen::section(const QString& title) const {
    if (!m_body) {
        return nullptr;
    }
    for (QWidget* w : m_body->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w->property("sectionTitle").toString() == title) {
            return w;
        }
    }
    return nullptr;
}

// Needs m_body to be set, as the box becomes its child and is deleted with it. The content comes
// in without a parent and is handed over to the box. An empty link leaves out the button; any
// other text gives one that opens the activity screen.
QWidget* HomeScreen::makeSection(const QString& title, const QString& detail, const QString& link,
                                 QWidget* content) {
    auto* box = new QWidget(m_body);
    box->setProperty("sectionTitle", title);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(Space::s);
    auto* head = new QHBoxLayout;
    head->setSpacing(Space::s);
    head->addWidget(new ThemedLabel(title, TypeScale::headline(), TextRole::Primary, box), 0,
                    Qt::AlignBaseline);
    // The explanation takes the lines it needs beside the title rather than losing its end.
    auto* explanation = new ThemedLabel(detail, TypeScale::callout(), TextRole::Dim, box);
    explanation->setWordWrap(true);
    head->addWidget(explanation, 1, Qt::AlignBaseline);
    if (!link.isEmpty()) {
        auto* more = new QPushButton(link, box);
        more->setFlat(true);
        more->setFont(TypeScale::captionStrong());
        more->setIcon(Icons::icon(u"chevron.right",
                                  {Theme::current().teal, std::nullopt, std::nullopt},
                                  IconWeight::Bold));
        // A button draws its icon before its text; the reversed direction puts the chevron after
        // the text.
        more->setLayoutDirection(Qt::RightToLeft);
        QPalette pal = more->palette();
        pal.setColor(QPalette::ButtonText, Theme::current().teal);
        more->setPalette(pal);
        more->setCursor(Qt::PointingHandCursor);
        connect(more, &QPushButton::clicked, this, [this] {
            // The callback may be unset, and calling an empty one would throw.
            if (m_context.show) {
                m_context.show(Screen::of(Screen::Kind::activity));
            }
        });
        head->addWidget(more);
    }
    l->addLayout(head);
    content->setParent(box);
    l->addWidget(content);
    return box;
}

QWidget* HomeScreen::makeStarter() {
    auto* box = new QWidget(m_body);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(Space::m);
    l->addWidget(new ThemedLabel(QStringLiteral("Good places to start"), TypeScale::headline(),
                                 TextRole::Primary, box));
    // The upper limit is far beyond the width the page column can have, so it never applies: the
    // tiles share the full width instead of being centred with free space beside them.
    auto* grid = new HomeCardGrid(240, 100000, Space::s, box);
    for (const ListenPreset* preset : starterPresets()) {
        auto* tile = new StarterTile(*preset, grid);
        // The handler keeps its own copy of the preset, so it does not depend on the pointer after
        // this loop.
        const ListenPreset copy = *preset;
        connect(tile, &QAbstractButton::clicked, this, [this, copy] {
            if (m_context.radio) {
                m_context.radio->choose(copy);
            }
        });
        grid->addCard(tile);
    }
    l->addWidget(grid);
    return box;
}

// Runs once from the constructor and then from the ActivityRefresh callback. The header is updated
// on each run; the body is rebuilt only when its key has changed.
void HomeScreen::refresh() {
    ActivityLog* log = m_context.activityLog;
    RadioEngine* radio = m_context.radio;
    const Timestamp now = m_clock();
    const bool scanning = radio && radio->activity() == Activity::scanning;
    const double scanned = log ? log->scannedSeconds(std::nullopt) : 0;
    // Empty maps that outlive the call give the references below something to refer to when there
    // is no log.
    static const std::map<double, ChannelActivity> kNoChannels;
    static const std::map<double, ActivityStation> kNoStations;
    const auto& channels = log ? log->channels() : kNoChannels;
    const auto& stations = log ? log->stations() : kNoStations;

    // The header comes before the early return further down, because the scanned time and the
    // caption can change while the cards stay the same.
    m_header->setSubtitle(homeTally(heardChannelCount(channels),
                                    static_cast<qsizetype>(stations.size()), scanned, scanning));
    m_header->setActionOn(scanning);
    // The action is disabled without an engine, or when no device is present and the engine is
    // idle. With an activity still running it stays enabled even if the device list is empty, so a
    // scan can be paused.
    m_header->setActionDisabled(
        !radio || (radio->devices().empty() && radio->activity() == Activity::idle));
    m_header->actionButton()->setTitle(homeActionCaption(scanning, scanned));

    const auto live =
        liveNow(radio ? radio->scanSignals() : std::vector<ActiveSignal>{}, scanning, now);
    const auto busy = log ? log->suggestions(kBusyChannels) : std::vector<ChannelActivity>{};
    const bool listening = radio && radio->activity() == Activity::listening;

    // The cards are rebuilt only when something they show has changed: a sweep republishes the
    // log every few seconds, mostly without changing what is on this screen.
    QString shown = QString::number(themeFor(this).isDark);
    // The same limit as in the loop that builds the cards, so a seventh signal does not cause a
    // rebuild. The level enters as its shown text: a move from 23.2 to 23.8 dB leaves the key as
    // it is.
    for (size_t i = 0; i < live.size() && i < size_t(kLiveCards); ++i) {
        shown += QStringLiteral("|l%1:%2").arg(live[i].frequency).arg(snrText(live[i].snrDB));
    }
    for (const ChannelActivity& c : busy) {
        // The history text holds the time since the channel was last heard, so the passing of time
        // alone can change the key once that wording changes. The last part flips when the card
        // would swap its bell for the live dot.
        shown += QStringLiteral("|c%1:%2:%3:%4:%5")
                     .arg(c.frequency)
                     .arg(c.count)
                     .arg(c.alert)
                     .arg(channelCardHistory(c, now))
                     .arg(scanning && heardWithinOnAir(c.lastHeard, now));
    }
    // The playing state is part of the key, so tuning to another station rebuilds the tiles and
    // moves the mark.
    for (const auto& [f, st] : stations) {
        shown += QStringLiteral("|s%1:%2:%3:%4")
                     .arg(f)
                     .arg(st.name.value_or(QString()))
                     .arg(snrText(st.snrDB.value_or(std::numeric_limits<double>::quiet_NaN())))
                     .arg(radio && stationPlaying(listening, radio->mode(), radio->frequency(), f));
    }
    // The key starts with the light or dark theme, since cards take colours while they are
    // constructed and a theme switch has to rebuild them.
    if (m_body && shown == m_shown) {
        return;
    }
    m_shown = shown;
    if (m_body) {
        // Hiding takes the old body off the page at once, while it still exists until the event
        // loop deletes it.
        m_body->hide();
        // Deletion is deferred because a click on a card inside this body can lead back here, for
        // example through setAlert(); deleting at once would destroy the sender in the middle of
        // its own signal.
        m_body->deleteLater();
        m_body = nullptr;
        // The starter block is a child of the body, so its pointer goes stale together with it.
        m_starter = nullptr;
    }
    m_body = new QWidget(m_column);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(Space::l);

    if (!live.empty()) {
        auto* grid = new HomeCardGrid(250, 380, Space::m);
        for (size_t i = 0; i < live.size() && i < size_t(kLiveCards); ++i) {
            auto* card = new LiveSignalCard(live[i]);
            // The card sends along its own copy of the signal, so the handler does not depend on
            // the local list, which is gone once refresh() returns.
            connect(card, &LiveSignalCard::listenRequested, this, [this](const ActiveSignal& s) {
                if (m_context.radio) {
                    m_context.radio->listen(s);
                }
            });
            grid->addCard(card);
        }
        body->addWidget(makeSection(QStringLiteral("On air right now"),
                                    QStringLiteral("Signals the scanner is hearing this moment"),
                                    QString(), grid));
    }
    if (!busy.empty()) {
        auto* grid = new HomeCardGrid(250, 380, Space::m);
        for (const ChannelActivity& c : busy) {
            // The log needs no check here: without one the list of busy channels is empty and this
            // block is not entered.
            auto* card = new ChannelCard(
                c, ActivityLog::byHourOfDay(log->profileForChannel(c.frequency)), now, scanning);
            // The handlers run long after refresh() has returned and its list is gone, so they
            // capture copies of the values they need instead of a reference to the channel.
            const double f = c.frequency;
            const bool alert = c.alert;
            const QString preset = c.presetID;
            const DemodMode mode = c.mode;
            connect(card, &ChannelCard::listenRequested, this, [this, f, preset, mode] {
                if (m_context.radio) {
                    m_context.radio->listen(f, preset, mode);
                }
            });
            connect(card, &ChannelCard::alertToggled, this, [this, f, alert] {
                if (m_context.activityLog) {
                    // Sets the opposite of the state the card was built with. The alert flag is in
                    // the key, so the next refresh replaces the card, and its new handler holds
                    // the new state.
                    m_context.activityLog->setAlert(!alert, f);
                }
            });
            grid->addCard(card);
        }
        body->addWidget(makeSection(
            QStringLiteral("Heard near you"),
            QStringLiteral(
                "Channels that keep coming back. Their busy hours fill in as you scan at "
                "different times of day."),
            QStringLiteral("All activity"), grid));
    }
    if (!stations.empty()) {
        auto* grid = new HomeCardGrid(200, 100000, Space::s);
        for (const auto& [f, s] : stations) {
            // The check of the engine has to come first, as the arguments call into it.
            auto* tile = new HomeStationTile(
                s, radio && stationPlaying(listening, radio->mode(), radio->frequency(), f));
            // A plain copy, because a structured binding cannot be captured by a lambda before
            // C++20.
            const double freq = f;
            connect(tile, &QAbstractButton::clicked, this, [this, freq] {
                if (m_context.radio) {
                    // Stations are opened in wide FM, the mode stationPlaying() requires, so the
                    // chosen tile can be marked as playing.
                    m_context.radio->listen(freq, QStringLiteral("fm"), DemodMode::wfm);
                }
            });
            grid->addCard(tile);
        }
        body->addWidget(makeSection(QStringLiteral("FM stations"),
                                    QStringLiteral("Broadcast stations that come in clearly here"),
                                    QString(), grid));
    }
    // The starter bands appear only when all three sections are empty, so the page is never left
    // without content below the header. In any other case m_starter stays null.
    if (live.empty() && busy.empty() && stations.empty()) {
        m_starter = makeStarter();
        body->addWidget(m_starter);
    }
    // Index 1 lies between the header and the stretch. An old body waiting for deletion may still
    // be in the layout; it moves behind the new one and, being hidden, takes no space.
    m_blocks->insertWidget(1, m_body);
}
