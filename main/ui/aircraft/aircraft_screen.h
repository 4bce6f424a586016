// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QWidget>

#include "core/signal/aircraft_tracker.h"

class AircraftList;
class AircraftMapModel;
class AircraftNoticePanel;
class CoalescedCall;
class EmptyState;
class MapView;
class PillButton;
class QLabel;
class QStackedLayout;
class RadioEngine;
class ScreenHeader;
struct AppContext;

// The aircraft screen: start and stop the watch on 1090 MHz, the map of the aircraft that have a
// position with their trails, and the "In range" list of everything heard. Map and list share one
// selection, which outlives an aircraft that drops out of the list.
class AircraftScreen : public QWidget {
    Q_OBJECT

public:
    struct State {
        bool tracking = false;
        bool idle = true;
        bool noDevices = true;
        const std::vector<Aircraft>& aircraft;
        int messages = 0;
    };

    AircraftScreen(const AppContext& context, QWidget* parent = nullptr);
    AircraftScreen(RadioEngine& radio, std::function<Aircraft::Date()> clock,
                   QWidget* parent = nullptr);
    ~AircraftScreen() override;

    void refreshNow();
    void present(const State& state);

    std::optional<uint32_t> selected() const { return m_selected; }
    int fitRequest() const { return m_fitRequest; }
    // Clicks, as the list and the map report them.
    void rowClicked(uint32_t icao);
    void markerClicked(uint32_t icao);
    void showAll();

    ScreenHeader* header() const { return m_header; }
    MapView* map() const { return m_map; }
    AircraftList* list() const { return m_list; }
    AircraftNoticePanel* notice() const { return m_notice; }
    PillButton* showAllButton() const { return m_showAll; }
    QLabel* onMapLabel() const { return m_onMap; }
    bool showsListEmptyState() const;
    EmptyState* listEmptyState() const { return m_listEmpty; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* buildMapCard();
    QWidget* buildListCard();
    void scheduleRefresh();
    void placeOverlays();

    // What the header's action button last showed.
    struct HeaderAction {
        bool on = false;
        bool disabled = false;
        bool operator==(const HeaderAction&) const = default;
    };

    RadioEngine& m_radio;
    std::function<Aircraft::Date()> m_clock;
    std::optional<uint32_t> m_selected;
    int m_fitRequest = 0;
    CoalescedCall* m_refresh;
    std::optional<HeaderAction> m_headerAction;

    ScreenHeader* m_header = nullptr;
    QWidget* m_mapHost = nullptr;
    MapView* m_map = nullptr;
    std::unique_ptr<AircraftMapModel> m_mapModel;
    PillButton* m_showAll = nullptr;
    AircraftNoticePanel* m_notice = nullptr;
    AircraftList* m_list = nullptr;
    EmptyState* m_listEmpty = nullptr;
    QStackedLayout* m_listStack = nullptr;
    QLabel* m_onMap = nullptr;
};
