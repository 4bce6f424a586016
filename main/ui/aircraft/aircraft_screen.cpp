// SPDX-License-Identifier: MIT
#include "ui/aircraft/aircraft_screen.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/engine/radio_engine.h"
#include "ui/aircraft/aircraft_list.h"
#include "ui/aircraft/aircraft_list_model.h"
#include "ui/aircraft/aircraft_map_model.h"
#include "ui/aircraft/aircraft_notice_panel.h"
#include "ui/aircraft/aircraft_rules.h"
#include "ui/aircraft/map_view.h"
#include "ui/design/buttons.h"
#include "ui/design/card.h"
#include "ui/design/coalesced_call.h"
#include "ui/design/empty_state.h"
#include "ui/design/labels.h"
#include "ui/design/layouts.h"
#include "ui/design/screen_header.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/shell/app_context.h"

// Connects the radio engine to the header, the map and the list. Engine signals request a refresh,
// which reads the engine's whole state and hands it to present, the one place that brings the
// widgets up to date. Clicks change the shared selection or the fit count first and then refresh
// at once. The widgets must be built before the first refresh, because present uses them without
// null checks. This constructor supplies the system clock and leaves the rest to the other one.
AircraftScreen::AircraftScreen(const AppContext& context, QWidget* parent)
    : AircraftScreen(
        *context.radio, [] { return std::chrono::system_clock::now(); }, parent) {}

AircraftScreen::AircraftScreen(RadioEngine& radio, std::function<Aircraft::Date()> clock,
                               QWidget* parent)
    : QWidget(parent),
      m_radio(radio),
      m_clock(std::move(clock)),
      m_refresh(new CoalescedCall([this] { refreshNow(); }, this)) {
    // Comes before the connections and the first refresh, both of which lead to code that needs
    // the widgets. m_refresh already exists by now, as refreshNow cancels it first.
    build();
    // One loop works because the four signals share a signature. Each leads to the same full
    // refresh, so it does not matter which one fired.
    for (auto signal : {&RadioEngine::activityChanged, &RadioEngine::devicesChanged,
                        &RadioEngine::aircraftChanged, &RadioEngine::aircraftMessagesChanged}) {
        connect(&m_radio, signal, this, &AircraftScreen::scheduleRefresh);
    }
    refreshNow();
}

// Defined here, where AircraftMapModel is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it. Members are destroyed before QWidget deletes the
// child widgets, so the map model goes while its map still exists.
AircraftScreen::~AircraftScreen() = default;

void AircraftScreen::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Space::m, Space::m, Space::m, Space::m);
    layout->setSpacing(Space::m);
    ScreenHeader::Fields fields;
    fields.symbol = QStringLiteral("airplane");
    fields.color = Theme::current().blue;
    fields.title = QStringLiteral("Aircraft");
    fields.info = airrules::kInfo;
    fields.actionCaption = QStringLiteral("Start");
    m_header = new ScreenHeader(fields, this);
    // Touches no widget itself: the caption and subtitle follow when a refresh reads the new
    // activity.
    connect(m_header, &ScreenHeader::actionTriggered, this, [this] { m_radio.toggleAircraft(); });
    layout->addWidget(m_header);

    auto* columns = new QWidget(this);
    auto* split = new SplitColumns(360, 260, 340, Space::m, 0.58, columns);
    split->addWidget(buildMapCard());
    split->addWidget(buildListCard());
    layout->addWidget(columns, 1);
}

QWidget* AircraftScreen::buildMapCard() {
    auto* card = new Card(0, true);
    m_mapHost = new QWidget;
    m_mapHost->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The layout can resize the host without the screen itself changing size, so the overlays
    // follow the host's own resize events as well.
    m_mapHost->installEventFilter(this);
    auto* mapLayout = new QVBoxLayout(m_mapHost);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    m_map = new MapView(m_mapHost);
    mapLayout->addWidget(m_map);
    m_mapModel = std::make_unique<AircraftMapModel>(*m_map);
    // The address is captured by value because the queued call runs after this signal has
    // returned. With the screen as context object, Qt drops the call if the screen is destroyed
    // first.
    connect(m_map, &MapView::markerClicked, this, [this](uint32_t icao) {
        // The selection changes after the click has been handled, as a normal refresh.
        QMetaObject::invokeMethod(
            this, [this, icao] { markerClicked(icao); }, Qt::QueuedConnection);
    });
    connect(m_map, &MapView::showAllRequested, this, &AircraftScreen::showAll);

    // Neither this button nor the notice is added to mapLayout, so placeOverlays has to set their
    // geometry by hand.
    m_showAll = new PillButton(QStringLiteral("Show all"),
                               QStringLiteral("arrow.up.left.and.arrow.down.right"), m_mapHost);
    connect(m_showAll, &QAbstractButton::clicked, this, &AircraftScreen::showAll);
    m_notice = new AircraftNoticePanel(m_mapHost);
    // Made after the map, the overlays lie above it; only one of them shows at a time.
    card->setContent(m_mapHost);
    return card;
}

QWidget* AircraftScreen::buildListCard() {
    auto* card = new Card(Space::m, true);
    auto* body = new QWidget;
    body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);  // fills the card
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::s);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(
        new ThemedLabel(QStringLiteral("In range"), TypeScale::headline(), TextRole::Primary));
    titleRow->addStretch(1);
    m_onMap = new ThemedLabel(airrules::onMapText(0), TypeScale::caption(), TextRole::Faint);
    titleRow->addWidget(m_onMap);
    v->addLayout(titleRow);
    auto* stackHost = new QWidget;
    // Holds two pages, the placeholder and the list; present picks one by whether any aircraft was
    // heard, with or without a position.
    m_listStack = new QStackedLayout(stackHost);
    m_listEmpty = new EmptyState(QStringLiteral("list.bullet"), QString(),
                                 QStringLiteral("Aircraft you can hear are listed here."));
    // Stacked in a short window the list card is lower than a placeholder usually is: it keeps
    // the height of what it shows (about 70 pt) rather than reaching past the card.
    m_listEmpty->setMinimumHeight(std::max(1, m_listEmpty->heightForWidth(260)));
    m_list = new AircraftList(m_clock);
    connect(m_list, &AircraftList::rowClicked, this, &AircraftScreen::rowClicked);
    m_listStack->addWidget(m_listEmpty);
    m_listStack->addWidget(m_list);
    v->addWidget(stackHost, 1);
    card->setContent(body);
    return card;
}

void AircraftScreen::scheduleRefresh() {
    m_refresh->request();
}

void AircraftScreen::refreshNow() {
    // The pass below reads everything afresh, so a request still pending has nothing to add.
    m_refresh->cancel();
    // Tracking and idle are separate flags because the engine can be neither, and the action
    // button then stays enabled even without devices.
    const Activity activity = m_radio.activity();
    // State holds the aircraft by reference, so they must live until present returns; present
    // keeps no State.
    present(State{activity == Activity::tracking, activity == Activity::idle,
                  m_radio.devices().empty(), m_radio.aircraft(), m_radio.aircraftMessages()});
}

void AircraftScreen::present(const State& state) {
    m_header->setSubtitle(
        airrules::subtitle(state.tracking, state.aircraft.size(), state.messages));
    // The action button lays itself out and repaints on every call, and the aircraft arrive four
    // times a second: it is told only what changed.
    const HeaderAction action{state.tracking, state.noDevices && state.idle};
    // m_headerAction starts empty and so differs from any action, which makes the first call set
    // the button. It is disabled only when idle without devices, so a running watch can still be
    // stopped after the devices are gone.
    if (action != m_headerAction) {
        m_header->setActionOn(action.on);
        m_header->actionButton()->setTitle(action.on ? QStringLiteral("Stop")
                                                     : QStringLiteral("Start"));
        m_header->setActionDisabled(action.disabled);
        m_headerAction = action;
    }

    const std::vector<Aircraft> located = airrules::located(state.aircraft);
    m_mapModel->update(located, m_selected, m_fitRequest);
    m_showAll->setVisible(!located.empty());
    m_notice->setVisible(located.empty());
    if (located.empty()) {
        // Passes the count of all aircraft heard: with three heard and none located, the notice
        // says "3 heard" and not "Nothing heard yet".
        m_notice->setNotice(airrules::notice(state.tracking, state.aircraft.size()));
    }
    m_onMap->setText(airrules::onMapText(located.size()));

    // The selection goes in before the rows, so the new rows are set with the current one in
    // place. It may name an aircraft that is not among them.
    m_list->aircraftModel()->setSelected(m_selected);
    m_list->aircraftModel()->setRows(state.aircraft);
    // The cast gives both branches of the conditional a common type, since the two widget classes
    // are otherwise unrelated pointers.
    m_listStack->setCurrentWidget(state.aircraft.empty() ? static_cast<QWidget*>(m_listEmpty)
                                                         : m_list);
}

void AircraftScreen::rowClicked(uint32_t icao) {
    // Toggles: clicking the selected row clears the selection. Marker clicks take their result
    // from the map model's own rule instead.
    m_selected = airrules::afterRowClick(m_selected, icao);
    refreshNow();
}

void AircraftScreen::markerClicked(uint32_t icao) {
    m_selected = AircraftMapModel::selectionForClick(icao);
    refreshNow();
}

void AircraftScreen::showAll() {
    // A running count instead of a flag: later refreshes pass the same number again, and a new
    // request shows as a different one, with nothing to reset.
    ++m_fitRequest;
    refreshNow();
}

bool AircraftScreen::showsListEmptyState() const {
    return m_listStack->currentWidget() == m_listEmpty;
}

void AircraftScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
}

bool AircraftScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_mapHost && event->type() == QEvent::Resize) {
        placeOverlays();
    }
    // The event is only observed here; passing it to the base class lets the host still handle its
    // own resize.
    return QWidget::eventFilter(watched, event);
}

void AircraftScreen::placeOverlays() {
    // The host is null until buildMapCard has run.
    if (m_mapHost == nullptr) {
        return;
    }
    const QSize host = m_mapHost->size();
    const QSize pill = m_showAll->sizeHint();
    m_showAll->setGeometry(host.width() - pill.width() - static_cast<int>(Space::s),
                           static_cast<int>(Space::s), pill.width(), pill.height());
    // Plane labels keep clear of the button laid over the map's corner.
    const QRect pillInMap(m_map->mapFrom(m_mapHost, m_showAll->geometry().topLeft()),
                          m_showAll->size());
    // The button's geometry is in the host's coordinates but labels are placed in the map's, hence
    // the mapping above. The margin of 4 on each side turns a 100 by 30 button into a 108 by 38
    // area.
    m_map->setLabelKeepOut({QRectF(pillInMap).adjusted(-4, -4, 4, 4)});
    // Leaves 8 on each side when the host is the limit: 300 wide gives at most 284. A host under
    // 16 gives 0, not a negative size.
    const int w = std::min(AircraftNoticePanel::kMaxWidth, std::max(0, host.width() - 16));
    const int h = std::min(AircraftNoticePanel::kMaxHeight, std::max(0, host.height() - 16));
    m_notice->setGeometry((host.width() - w) / 2, (host.height() - h) / 2, w, h);
}
