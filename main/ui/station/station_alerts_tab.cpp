// SPDX-License-Identifier: MIT
#include "ui/station/station_alerts_tab.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/station/station_store.h"
#include "ui/design/card.h"
#include "ui/design/dock_controls.h"
#include "ui/design/empty_state.h"
#include "ui/design/labels.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/station/alert_row.h"
#include "ui/station/tab_parts.h"

// Shows the store's alerts for one station as a list, or a placeholder when there are none, with a
// switch for desktop notifications in the card's header. The store owns both the alerts and the
// switch's setting; this widget mirrors them through alertsChanged and notifyChanged and writes
// back only the switch. The list is requested once, on construction, and the rows are synced again
// on each change signal.
StationAlertsTab::StationAlertsTab(StationStore* store, const PairedStation& station,
                                   QWidget* parent)
    : QWidget(parent), m_store(store), m_station(station) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* toggle = new QWidget;
    auto* toggleRow = new QHBoxLayout(toggle);
    toggleRow->setContentsMargins(0, 0, 0, 0);
    toggleRow->setSpacing(int(Space::xs));
    const QString help = QStringLiteral(
        "Show a notification on this computer when any paired station raises an alert");
    auto* label = new ThemedLabel(QStringLiteral("Show on this computer"), TypeScale::caption(),
                                  TextRole::Primary, toggle);
    // Takes its starting state before toggled is connected, so setting it up writes nothing to the
    // store. Without a store it shows as on and changes nothing.
    m_notify = new DockSwitch(m_store ? m_store->notify() : true, toggle);
    m_notify->setAccessibleName(QStringLiteral("Show on this computer"));
    toggle->setToolTip(help);
    toggleRow->addWidget(label);
    toggleRow->addWidget(m_notify);

    ElidedLabel* subtitle = nullptr;
    QVBoxLayout* body = nullptr;
    auto* card = tabCard(QStringLiteral("Alerts"), &subtitle, &body, toggle);
    subtitle->setText(
        QStringLiteral("Starred channels on air, new regular transmitters, new aircraft"));
    m_empty =
        new EmptyState(QStringLiteral("bell"), QStringLiteral("No alerts yet"),
                       QStringLiteral("Star a channel under Activity to hear when it comes on "
                                      "air. Which alerts the station raises is set in its "
                                      "dashboard."));
    body->addWidget(m_empty, 1);
    m_scroll = listScroll(&m_list);
    body->addWidget(m_scroll, 1);
    outer->addWidget(card);

    if (m_store) {
        connect(m_notify, &DockSwitch::toggled, m_store, &StationStore::setNotify);
        connect(m_store, &StationStore::notifyChanged, this,
                [this] { m_notify->setChecked(m_store->notify()); });
        connect(m_store, &StationStore::alertsChanged, this, &StationAlertsTab::update);
        // Called after the connections, so that an alertsChanged it leads to is not missed. The
        // update() below meanwhile shows what the store already holds.
        m_store->loadAlerts(m_station);
    }
    update();
}

// Hides QWidget::update() inside this class: a plain update() here syncs the rows and does not
// schedule a repaint.
void StationAlertsTab::update() {
    static const std::vector<StationAlert> kNone;
    // One branch is a temporary, so the whole expression is one; binding it to a const reference
    // keeps it, and the iterator into it, alive until the function ends.
    const auto& all = m_store ? m_store->alerts() : std::map<QString, std::vector<StationAlert>>{};
    const auto it = all.find(m_station.id);
    // A station without an entry is treated like one with an empty list. kNone is static so that
    // the reference has something lasting to bind to.
    const std::vector<StationAlert>& alerts = it == all.end() ? kNone : it->second;
    m_empty->setVisible(alerts.empty());
    m_scroll->setVisible(!alerts.empty());
    syncRows(m_rows, alerts, m_list, [](AlertRow*) {});
}
