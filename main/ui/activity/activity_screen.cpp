// SPDX-License-Identifier: MIT
#include "ui/activity/activity_screen.h"

#include <algorithm>

#include <QEvent>
#include <QVBoxLayout>

#include "core/common/number_text.h"
#include "core/engine/radio_engine.h"
#include "core/radio/presets.h"
#include "core/scanner/activity_log.h"
#include "ui/activity/activity_channel_list.h"
#include "ui/activity/activity_patterns_card.h"
#include "ui/activity/activity_refresh.h"
#include "ui/design/audit_frame.h"
#include "ui/design/buttons.h"
#include "ui/design/card.h"
#include "ui/design/layout_rules.h"
#include "ui/design/layouts.h"
#include "ui/design/screen_header.h"
#include "ui/design/scroll.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"

namespace {

// Without an engine nothing is scanning, so callers needn't test for null first.
bool isScanning(const RadioEngine* radio) {
    return radio && radio->activity() == Activity::scanning;
}

// An empty device list disables the button only while the engine is idle; with something still
// running it stays usable, so that a scan can be paused.
bool actionDisabled(const RadioEngine* radio) {
    return !radio || (radio->devices().empty() && radio->activity() == Activity::idle);
}

}  // namespace

// Builds the header, the two cards and their connections first and calls refresh() last, because
// refresh() uses all of them without testing for null. The clock and the zone are moved into
// members, so the body must use m_clock and m_zone, not the parameters.
ActivityScreen::ActivityScreen(const AppContext& context, QWidget* parent, WallClock clock,
                               QTimeZone zone)
    : QWidget(parent), m_context(context), m_clock(std::move(clock)), m_zone(std::move(zone)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Space::m, Space::m, Space::m, Space::m);
    layout->setSpacing(Space::m);

    ScreenHeader::Fields f;
    f.symbol = QStringLiteral("chart.bar.xaxis");
    f.color = Theme::current().amber;
    f.title = QStringLiteral("Activity");
    f.info = QStringLiteral(
        "When each channel transmits, built up while the scanner runs. Pick a band, click a "
        "channel for its own pattern, or turn on its bell to be told when it comes on air.");
    f.actionCaption = QStringLiteral("Start scan");
    f.actionOnSymbol = QStringLiteral("pause.fill");
    m_header = new ScreenHeader(f, this);
    // Doesn't redraw by itself: the button's new state arrives when the engine emits one of the
    // change signals that m_refresh watches.
    connect(m_header, &ScreenHeader::actionTriggered, this, [this] {
        if (m_context.radio) {
            m_context.radio->toggleScan();
        }
    });
    // Parent of the chips: rebuildChips() creates them in it, and chips() finds them again as its
    // direct children.
    m_chipBox = new QWidget(m_header);
    m_chipRow = new FlowRow(6, 6, m_chipBox);
    m_header->setDetail(m_chipBox);
    layout->addWidget(m_header);

    // The cards scroll as one under the header: each shows whole (the heat map all seven days,
    // the list every channel), stacked or side by side, rather than in a box of its own with a
    // scroll bar.
    m_columns = new QWidget;
    auto* split = new SplitColumns(kActivityColumns.leadingMin, kActivityColumns.trailingMin,
                                   kActivityColumns.trailingIdeal, kActivityColumns.spacing,
                                   kActivityColumns.stackedLeadingShare, m_columns);
    m_split = split;
    auto* columns = m_columns;
    auto* patternsCard = new Card(Space::m, true, columns);
    m_patternsCard = patternsCard;
    m_patterns = new ActivityPatternsCard(m_clock, m_zone);
    // Side by side it fills its card, the heat map growing with it; stacked the card is as tall
    // as what it holds.
    m_patterns->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    patternsCard->setContent(m_patterns);
    // Drops only the channel; m_band is kept, so the card goes back to the chosen band, or to all
    // bands when there is none.
    connect(m_patterns, &ActivityPatternsCard::wholeBandClicked, this, [this] {
        m_selected.reset();
        refresh();
    });
    auto* listCard = new Card(Space::m, true, columns);
    ActivityLog* log = m_context.activityLog;
    m_list = new ActivityChannelList(
        [log](double f) {
            // The week's profile is folded into 24 hours for a row. The log pointer is captured as
            // it is, so the log has to outlive the list; without a log the row gets 24 hours with
            // no values.
            return log ? ActivityLog::byHourOfDay(log->profileForChannel(f)) : WeekProfile(24);
        },
        m_clock, listCard);
    listCard->setContent(m_list);
    split->addWidget(patternsCard);
    split->addWidget(listCard);
    m_body = new Scroll(columns, this);
    m_body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Both widgets are watched because placeCards() depends on both: the body gives the visible
    // height, and the columns' width can change when the scroll bar comes or goes.
    m_body->installEventFilter(this);
    m_columns->installEventFilter(this);
    layout->addWidget(m_body, 1);

    connect(m_list, &ActivityChannelList::selectRequested, this, &ActivityScreen::selectChannel);
    // This handler and the one for forgetting only write to the log; the screen follows through
    // the log's change signals.
    connect(m_list, &ActivityChannelList::alertRequested, this, [this](double f, bool on) {
        if (m_context.activityLog) {
            m_context.activityLog->setAlert(on, f);
        }
    });
    connect(m_list, &ActivityChannelList::listenRequested, this,
            [this](double f, const QString& preset, DemodMode mode) {
                if (m_context.radio) {
                    m_context.radio->listen(f, preset, mode);
                }
            });
    connect(m_list, &ActivityChannelList::forgetRequested, this, [this](double f) {
        if (m_context.activityLog) {
            m_context.activityLog->forget(f);
        }
    });
    connect(m_list, &ActivityChannelList::sortChosen, this, [this](ActivitySort s) {
        m_sort = s;
        refresh();
    });
    connect(m_list, &ActivityChannelList::clearConfirmed, this, [this] {
        if (m_context.activityLog) {
            m_context.activityLog->clear();
        }
        // The selection names a channel of the log that was just emptied, so it goes too. The
        // chosen band and the order stay.
        m_selected.reset();
        refresh();
    });

    // A child of the screen, so its callback can't outlive the object it calls. Several signals in
    // one turn of the event loop lead to a single refresh().
    m_refresh = new ActivityRefresh([this] { refresh(); }, this);
    m_refresh->watch(m_context.activityLog, m_context.radio);
    auditFrame(this, QStringLiteral("activity"), QString());
    // The scripted capture shows a channel's own pattern when it names one that is logged.
    if (qEnvironmentVariableIsSet("SONDRELIX_DEBUG_SHOT") && log != nullptr) {
        // Text that isn't a number, or a frequency that isn't a key of the log, leaves nothing
        // selected.
        if (const auto f = parseNumber(qEnvironmentVariable("SONDRELIX_DEBUG_CHANNEL"));
            f && log->channels().count(*f) > 0) {
            // Set before the first refresh(), so the first contents already show this channel.
            m_selected = *f;
        }
    }
    refresh();
}

bool ActivityScreen::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_body || watched == m_columns) && event->type() == QEvent::Resize) {
        placeCards();
    }
    // The event is passed on, so the widgets still handle their own resize.
    return QWidget::eventFilter(watched, event);
}

void ActivityScreen::placeCards() {
    // The columns' own width: narrower than the body while the body shows its scroll bar.
    const int width = m_columns->width() > 0 ? m_columns->width() : m_body->width();
    const bool stacked = !splitIsSideBySide(m_split->spec(), width);
    m_split->setSplitsHeight(!stacked);
    // Side by side, the card is held to the visible height, so a long channel list doesn't stretch
    // the heat map: in a body 600 high it stops at 600. Stacked, the limit has to be lifted again
    // or the last one would remain.
    m_patternsCard->setMaximumHeight(stacked ? QWIDGETSIZE_MAX : std::max(0, m_body->height()));
}

QList<Chip*> ActivityScreen::chips() const {
    return m_chipBox->findChildren<Chip*>(QString(), Qt::FindDirectChildrenOnly);
}

// The selected channel must go as well: activityScope() puts a channel before a band, so the card
// would otherwise ignore the choice.
void ActivityScreen::chooseBand(std::optional<QString> band) {
    m_band = std::move(band);
    m_selected.reset();
    refresh();
}

void ActivityScreen::selectChannel(double frequency) {
    // Choosing the selected channel again deselects it. Exact comparison works as long as the list
    // hands back the same frequency value it was given.
    if (m_selected && *m_selected == frequency) {
        m_selected.reset();
    } else {
        m_selected = frequency;
    }
    refresh();
}

void ActivityScreen::rebuildChips() {
    const ActivityLog* log = m_context.activityLog;
    QStringList ids;
    // The empty id comes first and stands for all bands, so that chip exists even without a log.
    ids << QString();
    // Going through the presets gives the chips a fixed order; only bands the log has an entry for
    // get one.
    for (const ListenPreset& p : Presets::all()) {
        if (log && log->bands().count(p.id)) {
            ids << p.id;
        }
    }
    // refresh() runs on many signals, so the chips are rebuilt only when the set of bands differs;
    // otherwise the existing widgets stay and only their state is updated below.
    if (ids != m_chipIds) {
        for (Chip* chip : chips()) {
            // Deleted at once rather than later, so that chips() finds only the new ones in the
            // loop below. chips() returned a separate list, which the deletions don't change.
            delete chip;
        }
        m_chipIds = ids;
        const Theme& theme = Theme::current();
        for (const QString& id : ids) {
            const ListenPreset* p = id.isEmpty() ? nullptr : Presets::byID(id);
            auto* chip =
                p ? new Chip(p->name, p->symbol, theme.color(id), false, m_chipBox)
                  : new Chip(QStringLiteral("All bands"), QStringLiteral("square.grid.2x2"),
                             theme.amber, false, m_chipBox);
            // Ties the widget to its band: the loop below reads the id back to decide which chip
            // is on.
            chip->setProperty("bandId", id);
            connect(chip, &QAbstractButton::clicked, this, [this, id] {
                chooseBand(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
            });
            m_chipRow->addWidget(chip);
        }
    }
    for (Chip* chip : chips()) {
        const QString id = chip->property("bandId").toString();
        // With no band chosen only the chip with the empty id is on; otherwise only the one whose
        // id equals m_band.
        chip->setOn(id.isEmpty() ? !m_band : (m_band && *m_band == id));
    }
}

// Rebuilds everything shown from the log, the engine and the members m_band, m_selected and
// m_sort, so a handler that changes one of these members has to call it afterwards.
void ActivityScreen::refresh() {
    ActivityLog* log = m_context.activityLog;
    const RadioEngine* radio = m_context.radio;
    const Theme& theme = themeFor(this);
    // Read once, so the timeline's transmissions, the station stretches and the station count
    // share the same 24-hour cutoff.
    const Timestamp now = m_clock();

    m_header->setSubtitle(activitySubtitle(log ? log->scannedSeconds(std::nullopt) : 0,
                                           log && !log->channels().empty()));
    m_header->setActionOn(isScanning(radio));
    m_header->setActionDisabled(actionDisabled(radio));
    m_header->actionButton()->setTitle(isScanning(radio) ? QStringLiteral("Pause scan")
                                                         : QStringLiteral("Start scan"));
    rebuildChips();

    // Stands in for a missing log. Being static, it outlives the call, as the reference below and
    // pointers into the map require.
    static const std::map<double, ChannelActivity> kNone;
    const auto& channels = log ? log->channels() : kNone;
    // Null when nothing is selected or the channel is no longer logged; the scope then falls back
    // to the band.
    const ChannelActivity* selected = selectedChannel(channels, m_selected);
    const ActivityScope scope = activityScope(selected, m_band);
    ActivityPatternsCard::Content content;
    content.scopeTitle = scope.title;
    content.scopeColor = scope.colourBand ? theme.color(*scope.colourBand) : theme.amber;
    content.showWholeBand = m_selected.has_value();
    if (log) {
        switch (scope.kind) {
            case ActivityScope::Kind::channel:
                // selected can't be null here, since activityScope() returns this kind only for a
                // channel it was given; in the same way m_band is set in the band case.
                content.profile = log->profileForChannel(selected->frequency);
                break;
            case ActivityScope::Kind::band:
                content.profile = log->profileForBands(std::set<QString>{*m_band});
                break;
            case ActivityScope::Kind::all:
                content.profile = log->profileForBands(std::nullopt);
                break;
        }
    } else {
        // A week of 168 hours without values, the same size as a real profile.
        content.profile = WeekProfile(168);
    }
    content.last24 = timelineTransmissions(channels, selected, m_band, now);
    static const std::map<QString, BandActivity> kNoBands;
    content.stationsOnAir =
        timelineStationStretches(log ? log->bands() : kNoBands, selected, m_band, now);
    static const std::map<double, ActivityStation> kNoStations;
    content.stations =
        stationsHeardInLastDay(log ? log->stations() : kNoStations, selected, m_band, now);
    // Copied out first, because content is moved into the card on the next line and must not be
    // read after that.
    const int stations = content.stations;
    m_patterns->setContent(std::move(content));
    m_list->setEmptyText(emptyChannelListText(stations));
    m_list->setScanning(isScanning(radio));
    // The list receives pointers into the log's own map, which hold only while that map is
    // unchanged; each refresh hands over a new set.
    m_list->setChannels(listedChannels(channels, m_band, m_sort), m_selected, m_sort);
}
