// SPDX-License-Identifier: MIT
#include "ui/station/station_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/station/station_store.h"
#include "ui/design/buttons.h"
#include "ui/design/card.h"
#include "ui/design/empty_state.h"
#include "ui/design/labels.h"
#include "ui/design/screen_header.h"
#include "ui/design/segmented_picker.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/shell/app_context.h"
#include "ui/station/add_station_sheet.h"
#include "ui/station/address_sheet.h"
#include "ui/station/remote_listen_panel.h"
#include "ui/station/station_activity.h"
#include "ui/station/station_alerts_tab.h"
#include "ui/station/station_overview.h"
#include "ui/station/station_recordings.h"
#include "ui/station/station_warm_up.h"

namespace {

// Shows one paired station as a header with a Listen button and tab picker over a stack of bodies.
// refresh() is the centre: the constructor, tab changes and the store's signals lead to it. It
// gathers the store's state into a snapshot, lets stationBody() choose a body, and reuses, builds
// or replaces that body. m_built holds one slot per kind of body, with a key that tells when its
// widget is out of date. Button presses change the store or the tab, and the screen follows
// through refresh().
const QString kInfo = QStringLiteral(
    "A Sondrelix Station is a small computer with a receiver that logs the airwaves all day. "
    "Listening through it pauses its scanner; scanning resumes a few seconds after you stop. "
    "Recordings and transcripts stay on the station and play from there.");

std::optional<QString> debugTabVariable() {
    // Unset and set to an empty text are kept apart: only an unset variable gives no value.
    if (!qEnvironmentVariableIsSet("SONDRELIX_DEBUG_STATION_TAB")) {
        return std::nullopt;
    }
    return qEnvironmentVariable("SONDRELIX_DEBUG_STATION_TAB");
}

}  // namespace

StationScreen::StationScreen(const AppContext& context, const QString& stationID, QWidget* parent)
    : StationScreen(context.stations, stationID, parent) {}

StationScreen::StationScreen(StationStore* store, const QString& stationID, QWidget* parent)
    : QWidget(parent),
      m_store(store),
      m_id(stationID),
      m_tab(initialStationTab(debugTabVariable())) {
    // The header, picker and stack must exist before refresh() fills them, and m_tab is already
    // set because build() marks it in the picker.
    build();
    if (m_store) {
        // The braced list has a single element type, so a signal added here must have the same
        // signature as the others.
        for (auto signal : {&StationStore::stationsChanged, &StationStore::liveChanged,
                            &StationStore::reachableChanged, &StationStore::listenerChanged,
                            &StationStore::suggestedAddressesChanged, &StationStore::keysChanged,
                            &StationStore::refusalsChanged}) {
            connect(m_store, signal, this, &StationScreen::refresh);
        }
    }
    // Covers the state the store already has, for which no signal will come. Without a store or a
    // matching station this leads to the "Station removed" view.
    refresh();
    warmStationScreens(this);
}

void StationScreen::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(int(Space::l), int(Space::l), int(Space::l), int(Space::l));
    column->setSpacing(int(Space::m));
    const auto station = m_store ? m_store->station(m_id) : std::nullopt;
    ScreenHeader::Fields fields;
    fields.symbol = QStringLiteral("radio");
    fields.color = Theme::current().teal;
    fields.title = station ? station->name : QString();
    fields.info = kInfo;
    fields.actionCaption = QStringLiteral("Listen");
    fields.actionOnSymbol = QStringLiteral("stop.fill");
    fields.actionOffSymbol = QStringLiteral("headphones");
    // The button stays off until refresh() has a snapshot to decide from.
    fields.actionDisabled = true;
    m_header = new ScreenHeader(fields, this);
    QStringList titles;
    // The picker works with positions and the code casts them to StationTab and back, so this
    // order must match the values of the enum.
    for (StationTab t :
         {StationTab::live, StationTab::activity, StationTab::recordings, StationTab::alerts}) {
        titles << stationTabTitle(t);
    }
    m_picker = new SegmentedPicker(titles, m_header);
    m_picker->setCurrent(int(m_tab));
    m_picker->setAccessibleName(QStringLiteral("Tab"));
    m_header->setDetail(m_picker);
    m_header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_picker, &SegmentedPicker::picked, this,
            [this](int index) { setTab(StationTab(index)); });
    connect(m_header, &ScreenHeader::actionTriggered, this, &StationScreen::toggleListening);
    column->addWidget(m_header);
    m_stack = new QStackedWidget(this);
    m_stack->setMinimumHeight(int(kStationMinTabArea));
    column->addWidget(m_stack, 1);
}

void StationScreen::setTab(StationTab tab) {
    // Picking the current tab again does no work, and a signal caused by setCurrent() below would
    // end here, as m_tab is already changed by then.
    if (tab == m_tab) {
        return;
    }
    m_tab = tab;
    // Needed when the change does not come from the picker, as in toggleListening().
    m_picker->setCurrent(int(tab));
    refresh();
}

void StationScreen::toggleListening() {
    // A station is found only through a store, so past the check below m_store needs no test of
    // its own. The other actions rely on this too.
    const auto station = m_store ? m_store->station(m_id) : std::nullopt;
    if (!station) {
        return;
    }
    RemoteListener* listener = m_store->listener();
    // Only a listener on this very station is stopped. While another station is being listened to,
    // the button starts listening here instead.
    if (listener && listener->station().id == station->id) {
        m_store->stopListening();
        return;
    }
    // The tab changes first, so that the refresh that follows a new listener already works with
    // the Live tab.
    setTab(StationTab::live);
    // No frequency and no mode are asked for here, unlike a Listen press on a recording.
    m_store->listen(*station, std::nullopt, std::nullopt);
}

void StationScreen::editAddress() {
    const auto station = m_store ? m_store->station(m_id) : std::nullopt;
    if (!station) {
        return;
    }
    // Stays empty when the store has no other address to suggest for this station.
    std::optional<QString> suggested;
    const auto& suggestions = m_store->suggestedAddresses();
    if (const auto it = suggestions.find(m_id); it != suggestions.end()) {
        suggested = stationAddressText(it->second.host, it->second.port);
    }
    // The sheet gets the window rather than this screen, since the screen may be replaced while
    // the sheet is open.
    auto* sheet = new AddressSheet(m_store, *station, suggested, window());
    sheet->open();
}

void StationScreen::pairAgain() {
    const auto station = m_store ? m_store->station(m_id) : std::nullopt;
    if (!station) {
        return;
    }
    auto* sheet = new AddStationSheet(m_store, {}, window());
    // Switches the sheet to entering an address before its field is filled with the one already
    // known.
    sheet->enterAddress();
    sheet->addressField()->setText(stationAddressText(station->host, station->port));
    sheet->open();
    // The address is in place, so only the code is left to type; the focus is set after opening so
    // that opening cannot move it away.
    sheet->codeField()->setFocus(Qt::OtherFocusReason);
}

void StationScreen::showRemoved() {
    // Each store signal calls refresh(), which comes here again for a station that is gone;
    // without this test every call would add another message.
    if (m_removed) {
        return;
    }
    m_header->hide();
    m_stack->hide();
    // Nothing counts as the current body any more, although the hidden stack still holds the
    // widgets built so far.
    m_body.reset();
    m_bodyWidget = nullptr;
    m_removed = new EmptyState(QStringLiteral("radio"), QStringLiteral("Station removed"),
                               QStringLiteral("Pick another station in the sidebar."), this);
    layout()->addWidget(m_removed);
}

// Works everything out from the store, whatever signal came in. When nothing has changed, it
// neither builds a body nor switches the stack, so frequent calls do not disturb what the user is
// doing in a tab.
void StationScreen::refresh() {
    const auto station = m_store ? m_store->station(m_id) : std::nullopt;
    if (!station) {
        showRemoved();
        return;
    }
    // A map without an entry for this station leaves the field at its default, which stands for
    // not known yet.
    StationSnapshot snap;
    if (const auto it = m_store->reachable().find(m_id); it != m_store->reachable().end()) {
        snap.reachable = it->second;
    }
    if (const auto it = m_store->live().find(m_id); it != m_store->live().end()) {
        // This points into the store's own map, so the snapshot must not be kept beyond this call.
        snap.live = &it->second;
    }
    RemoteListener* listener = m_store->listener();
    // False while the listener belongs to another station; stationBody() learns of that listener
    // through its third argument.
    snap.listeningHere = listener && listener->station().id == m_id;
    snap.key = m_store->keyState(m_id);
    if (const auto it = m_store->refusals().find(m_id); it != m_store->refusals().end()) {
        snap.refusal = it->second;
    }

    m_header->titleLabel()->setText(station->name);
    const StationStatus status = stationStatus(*station, snap);
    m_header->setSubtitle(status.line, status.nameLength);
    m_header->setActionOn(snap.listeningHere);
    m_header->actionButton()->setTitle(snap.listeningHere ? QStringLiteral("Stop listening")
                                                          : QStringLiteral("Listen"));
    m_header->setActionDisabled(stationListenDisabled(snap));

    const StationBody body = stationBody(m_tab, snap, listener != nullptr);
    const QString key = bodyKey(body, *station);
    // A reference to the slot, not a copy: dropBody() empties the same slot, and the test after it
    // then sees that a new widget is needed.
    Built& built = m_built[size_t(body)];
    if (built.widget && built.key != key) {
        dropBody(body);
    }
    if (!built.widget) {
        // The key is stored with the widget it was worked out for; the next refresh compares
        // against it. The stack takes ownership of the widget.
        built.key = key;
        built.widget = makeBody(body, *station);
        m_stack->addWidget(built.widget);
    }
    m_panelListener = body == StationBody::listenPanel ? listener : nullptr;
    if (body == StationBody::overview) {
        // The cast holds because makeBody() puts nothing but a StationOverview into this slot. It
        // runs on each refresh, so a new poll redraws the overview without a rebuild.
        static_cast<StationOverview*>(built.widget.data())->setLive(snap.live);
    }
    // Remembered before it is overwritten, since the old body may have to be dropped once the new
    // one is on the stack.
    const std::optional<StationBody> previous = m_body;
    m_body = body;
    m_bodyWidget = built.widget;
    if (m_stack->currentWidget() != m_bodyWidget) {
        m_stack->setCurrentWidget(m_bodyWidget);
    }
    // Bodies that stand for a passing state are dropped when left, while the overview and the tabs
    // are kept. Going from Recordings to Alerts and back finds the same search and list; the
    // listen panel goes as soon as another body takes its place.
    if (previous && *previous != body
        && (*previous == StationBody::offline || *previous == StationBody::listenPanel
            || *previous == StationBody::keyRefused || *previous == StationBody::waitingForKey)) {
        dropBody(*previous);
    }
}

// Empties the slot of one kind of body and takes its widget, if there is one, off the stack.
void StationScreen::dropBody(StationBody body) {
    Built& built = m_built[size_t(body)];
    if (QWidget* old = built.widget) {
        // Later, not now: the change may come from a click inside the old view (a row's Listen,
        // a strip), which is still on the stack. Its requests end when it goes.
        m_stack->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    // Cleared at once, though the widget lives until the event loop runs: refresh() may build the
    // replacement for this slot straight away.
    built = {};
}

// Puts into one text what a body was built from and cannot update by itself; a different text
// makes refresh() build it anew. Whatever a card comes to show in addition has to enter its key as
// well, or the card would go on showing the old value.
QString StationScreen::bodyKey(StationBody body, const PairedStation& station) const {
    switch (body) {
        case StationBody::overview:
            // A constant, so the overview is not rebuilt for a changed key; setLive() feeds it new
            // data.
            return {};
        case StationBody::listenPanel:
            // The panel is built around one listener object, so the object's address serves as its
            // identity.
            return QString::number(reinterpret_cast<quintptr>(m_store->listener()));
        case StationBody::offline: {
            QString key =
                station.name + QLatin1Char('|') + stationAddressText(station.host, station.port);
            // The key grows from "name|address" to "name|address|suggestion", so the card is
            // rebuilt when a suggestion appears, changes or goes.
            if (const auto it = m_store->suggestedAddresses().find(m_id);
                it != m_store->suggestedAddresses().end()) {
                key += QLatin1Char('|') + stationAddressText(it->second.host, it->second.port);
            }
            return key;
        }
        case StationBody::keyRefused: {
            // The key state decides whether there is a Try Again button and the refusal changes
            // the text, so both are part of the key.
            QString key = station.name + QLatin1Char('|')
                          + QString::number(int(m_store->keyState(m_id))) + QLatin1Char('|');
            if (const auto it = m_store->refusals().find(m_id); it != m_store->refusals().end()) {
                key += it->second;
            }
            return key;
        }
        case StationBody::waitingForKey:
            return station.name;
        default:
            // A tab asks the station at its address: a new address starts it again.
            return stationAddressText(station.host, station.port);
    }
}

// Needs a store and a station that exists, which refresh() has checked. The widget comes without a
// parent and gets one from the stack.
QWidget* StationScreen::makeBody(StationBody body, const PairedStation& station) {
    switch (body) {
        case StationBody::offline:
            return makeOfflineCard(station);
        case StationBody::listenPanel:
            return new RemoteListenPanel(m_store, m_store->listener());
        case StationBody::overview:
            // Built without live data; refresh() passes the current poll right after.
            return new StationOverview(m_store, station, nullptr);
        case StationBody::activity:
            return new StationActivity(m_store, station);
        case StationBody::recordings:
            return new StationRecordings(m_store, station);
        case StationBody::alerts:
            return new StationAlertsTab(m_store, station);
        case StationBody::waitingForKey: {
            auto* card = new Card(Card::kDefaultPadding, true);
            card->setContent(new EmptyState(QStringLiteral("clock"), waitingForKeyTitle(),
                                            waitingForKeyText(station)));
            return card;
        }
        case StationBody::keyRefused: {
            const auto refusal = m_store->refusals().find(m_id);
            // The store may hold no refusal text for this station; the card then gets an empty
            // one.
            return makeKeyRefusedCard(
                station, m_store->keyState(m_id),
                refusal == m_store->refusals().end() ? QString() : refusal->second);
        }
    }
    // For a value with no case above. refresh() puts the result on the stack and must not get
    // null.
    return new QWidget;
}

QWidget* StationScreen::makeKeyRefusedCard(const PairedStation& station, StationStore::KeyState key,
                                           const QString& refusal) {
    auto* card = new Card(Card::kDefaultPadding, true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Space::s));
    auto* empty =
        new EmptyState(QStringLiteral("exclamationmark.triangle"), keyRefusedTitle(station, key),
                       keyRefusedText(key, refusal), content);
    empty->setObjectName(QStringLiteral("keyRefused"));
    column->addWidget(empty);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(int(Space::s));
    // Together with the stretch after the last button, this keeps one button or two in the middle.
    buttons->addStretch(1);
    // Only a locked key can be asked for again without pairing; in the other states Pair Again is
    // the only button.
    if (key == StationStore::KeyState::locked) {
        auto* retry =
            new PillButton(QStringLiteral("Try Again"), QStringLiteral("arrow.clockwise"), content);
        retry->setObjectName(QStringLiteral("tryKeyAgain"));
        connect(retry, &PillButton::clicked, this, [this] {
            // Checked at the click, which can come long after the card was built. The card does
            // not change itself here; a new key state reaches it through refresh() and its key.
            if (m_store) {
                m_store->retryKey(m_id);
            }
        });
        buttons->addWidget(retry);
    }
    auto* pair =
        new PillButton(QStringLiteral("Pair Again…"), QStringLiteral("plus.circle"), content);
    pair->setObjectName(QStringLiteral("pairAgain"));
    connect(pair, &PillButton::clicked, this, &StationScreen::pairAgain);
    buttons->addWidget(pair);
    buttons->addStretch(1);
    column->addLayout(buttons);
    card->setContent(content);
    return card;
}

QWidget* StationScreen::makeOfflineCard(const PairedStation& station) {
    auto* card = new Card(Card::kDefaultPadding, true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Space::s));
    auto* empty = new EmptyState(QStringLiteral("wifi.exclamationmark"), offlineTitle(station),
                                 offlineText(station), content);
    // Keeps the message from taking all the height, so the address and the button stay near it.
    empty->setMaximumHeight(220);
    column->addWidget(empty);
    // Reads the same entry as bodyKey(), which is why a new suggestion replaces this card instead
    // of updating the label.
    if (const auto it = m_store->suggestedAddresses().find(m_id);
        it != m_store->suggestedAddresses().end()) {
        auto* seen = new ThemedLabel(suggestedAddressText(it->second.host, it->second.port),
                                     TypeScale::callout(), TextRole::Primary, content);
        seen->setAlignment(Qt::AlignCenter);
        seen->setWordWrap(true);
        seen->setObjectName(QStringLiteral("suggestedAddress"));
        column->addWidget(seen);
    }
    auto* change =
        new PillButton(QStringLiteral("Change address…"), QStringLiteral("network"), content);
    // editAddress() looks up the station and the suggestion again, so the sheet opens with the
    // values at the click, not those from when the card was built.
    connect(change, &PillButton::clicked, this, &StationScreen::editAddress);
    column->addWidget(change, 0, Qt::AlignHCenter);
    card->setContent(content);
    return card;
}
