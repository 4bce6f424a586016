// SPDX-License-Identifier: MIT
#include "ui/shell/sidebar_stations.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QVBoxLayout>

#include "core/station/station_store.h"
#include "ui/design/coalesced_call.h"
#include "ui/design/confirmation.h"
#include "ui/shell/sidebar_row.h"
#include "ui/shell/sidebar_rules.h"
#include "ui/station/add_station_sheet.h"
#include "ui/station/address_sheet.h"

namespace {

// A paired station's row; its context menu acts through the section.
class StationRow : public SidebarRow {
public:
    // Keeps its own copy of the station, so the row does not depend on the store's list staying
    // unchanged. `store` must not be null, because the context menu uses it untested;
    // rebuildRows() makes rows only when there is a store.
    StationRow(const PairedStation& station, StationStore* store, SidebarStations* section,
               QWidget* parent)
        : SidebarRow(QStringLiteral("radio"), station.name, parent),
          m_station(station),
          m_store(store),
          m_section(section) {
        setTitleMayElide(true);
    }

    const PairedStation& station() const { return m_station; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        // The actions may rebuild the rows, which deletes this one: they only use copies.
        const PairedStation station = m_station;
        StationStore* store = m_store;
        // Becomes null when the section is destroyed, so each action that needs the section tests
        // it first.
        QPointer<SidebarStations> section(m_section);
        RemoteListener* listener = store->listener();
        // Stations are compared by id. The row of the station being listened to offers to stop,
        // the other rows offer to listen.
        if (listener && listener->station().id == station.id) {
            menu.addAction(QStringLiteral("Stop listening"), store,
                           [store] { store->stopListening(); });
        } else {
            menu.addAction(QStringLiteral("Listen"), store, [store, station, section] {
                // The session is started before the window is asked to show the station's screen;
                // without a section only the second step is dropped.
                store->listen(station, std::nullopt, std::nullopt);
                if (section) {
                    Q_EMIT section->screenRequested(Screen::station(station.id));
                }
            });
        }
        menu.addAction(QStringLiteral("Change address\u2026"), store, [station, section] {
            if (section) {
                section->openAddressSheet(station);
            }
        });
        menu.addSeparator();
        menu.addAction(SidebarText::removeStationItem(station.name), store, [station, section] {
            if (section) {
                section->confirmRemoval(station);
            }
        });
        menu.exec(event->globalPos());
    }

private:
    PairedStation m_station;
    StationStore* m_store;
    SidebarStations* m_section;
};

}  // namespace

// `store` may be null: the section then has the "Add a station" row alone, connects to nothing and
// opens no sheets.
SidebarStations::SidebarStations(StationStore* store, QWidget* parent)
    : QWidget(parent),
      m_store(store),
      m_refresh(new CoalescedCall([this] { refreshNow(); }, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Station rows get a box of their own, so that rebuildRows() can delete everything in it
    // without touching the "Add a station" row below.
    m_rowsBox = new QWidget(this);
    auto* rows = new QVBoxLayout(m_rowsBox);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    column->addWidget(m_rowsBox);
    m_addRow = new SidebarRow(QStringLiteral("plus.circle"), QStringLiteral("Add a station"), this);
    column->addWidget(m_addRow);
    connect(m_addRow, &QAbstractButton::clicked, this, &SidebarStations::openAddStation);

    if (m_store) {
        // Only a change of the station list marks the rows for rebuilding. The signals below
        // change what existing rows say, so they ask for new texts and the row widgets stay.
        connect(m_store, &StationStore::stationsChanged, this, [this] {
            m_rowsDirty = true;
            scheduleRefresh();
        });
        for (auto signal : {&StationStore::liveChanged, &StationStore::reachableChanged,
                            &StationStore::listenerChanged, &StationStore::foundChanged,
                            &StationStore::refusalsChanged, &StationStore::keysChanged}) {
            connect(m_store, signal, this, &SidebarStations::scheduleRefresh);
        }
        // Whether the session's sound plays shows on its row.
        connect(m_store, &StationStore::listenerChanged, this, [this] {
            // The connection belongs to one listener object, so it is made again whenever the
            // store announces a change. Qt::UniqueConnection keeps a second announcement of the
            // same listener from connecting twice; it works with a member function as the slot,
            // not with a lambda.
            if (const RemoteListener* listener = m_store->listener()) {
                connect(listener, &RemoteListener::audioFailureChanged, this,
                        &SidebarStations::scheduleRefresh, Qt::UniqueConnection);
            }
        });
        // A session already running when the section is built was announced before the connection
        // above existed.
        if (const RemoteListener* listener = m_store->listener()) {
            connect(listener, &RemoteListener::audioFailureChanged, this,
                    &SidebarStations::scheduleRefresh, Qt::UniqueConnection);
        }
    }
    // Called directly, not through m_refresh, so the texts are in place when the constructor
    // returns.
    refreshNow();
}

// Updates the highlights at once but rebuilds no rows; a pending change of the list still waits
// for refreshNow().
void SidebarStations::setScreen(const Screen& screen) {
    m_screen = screen;
    refreshTexts();
}

// The rows come in the order they were created, which is the order of the store's list.
// refreshTexts() casts each of them to StationRow, so no other kind of SidebarRow may be put
// directly into m_rowsBox.
std::vector<SidebarRow*> SidebarStations::stationRows() const {
    std::vector<SidebarRow*> list;
    for (SidebarRow* row : m_rowsBox->findChildren<SidebarRow*>(Qt::FindDirectChildrenOnly)) {
        list.push_back(row);
    }
    return list;
}

QMessageBox* SidebarStations::removeConfirmation() const {
    return m_confirmation.data();
}

void SidebarStations::scheduleRefresh() {
    m_refresh->request();
}

void SidebarStations::refreshNow() {
    // This run covers whatever a waiting request was for, so the request is dropped instead of
    // refreshing twice.
    m_refresh->cancel();
    // Rows come before texts: new rows have no subtitle, highlight or live mark until
    // refreshTexts() sets them.
    if (m_rowsDirty) {
        rebuildRows();
    }
    refreshTexts();
}

void SidebarStations::rebuildRows() {
    m_rowsDirty = false;
    for (QWidget* child : m_rowsBox->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Deleted at once, not with deleteLater(): refreshTexts() runs next and finds rows by
        // looking through the box's children, where old rows would still turn up. findChildren()
        // returned a separate list, so deleting while looping over it is fine.
        delete child;
    }
    if (!m_store) {
        return;
    }
    for (const PairedStation& station : m_store->stations()) {
        auto* row = new StationRow(station, m_store, this, m_rowsBox);
        // The click handler outlives this loop, so it captures a copy of the id and not the
        // reference into the store's list.
        const QString id = station.id;
        connect(row, &QAbstractButton::clicked, this,
                [this, id] { Q_EMIT screenRequested(Screen::station(id)); });
        m_rowsBox->layout()->addWidget(row);
        // A widget created under a parent that is already visible starts hidden.
        row->show();
    }
}

void SidebarStations::refreshTexts() {
    // Without a store the count is 0, which gives the general invitation instead of a number found
    // nearby.
    m_addRow->setSubtitle(SidebarText::addStation(m_store ? m_store->unpaired().size() : 0));
    if (!m_store) {
        return;
    }
    const RemoteListener* listener = m_store->listener();
    for (SidebarRow* row : stationRows()) {
        // The cast holds because rebuildRows() puts nothing but StationRow into the box.
        const PairedStation& station = static_cast<StationRow*>(row)->station();
        const bool listening = listener && listener->station().id == station.id;
        std::optional<SidebarText::StationListening> heard;
        // `heard` stays empty for stations this computer is not listening to, which sends
        // SidebarText::station() on to the reachable and live data.
        if (listening) {
            heard = SidebarText::StationListening{listener->frequency(), listener->mode(),
                                                  !listener->audioFailure().has_value()};
        }
        // No entry means the station was not polled yet. It must stay distinct from false, or a
        // new station would read "Offline" before its first answer.
        const auto reach = m_store->reachable().find(station.id);
        const std::optional<bool> reachable =
            reach == m_store->reachable().end() ? std::nullopt : std::optional<bool>(reach->second);
        const auto live = m_store->live().find(station.id);
        // A station that refuses this computer's key answers: it is not offline. One whose key
        // the keyring has not given yet is not being asked.
        const StationStore::KeyState key = m_store->keyState(station.id);
        // Listening wins over both key states, then waiting for the key wins over a refusal. A
        // refusal reads "Keyring locked" when the locked keyring is the reason to show, otherwise
        // "Not paired".
        if (!listening && key == StationStore::KeyState::waiting) {
            row->setSubtitle(QStringLiteral("Waiting for the keyring…"));
        } else if (!listening && m_store->refusals().count(station.id) > 0) {
            row->setSubtitle(key == StationStore::KeyState::locked
                                 ? QStringLiteral("Keyring locked")
                                 : QStringLiteral("Not paired"));
        } else {
            // `live` may be the end iterator, so it is turned into a null pointer here and not
            // dereferenced.
            const StationLive* known = live == m_store->live().end() ? nullptr : &live->second;
            row->setSubtitle(
                SidebarText::station(heard, reachable, known),
                SidebarText::station(heard, reachable, known, SidebarText::Form::compact));
        }
        row->setHighlighted(m_screen == Screen::station(station.id));
        row->setLive(listening);
        // Only a failed poll dims the symbol; an empty `reachable` does not compare equal to
        // false.
        row->setOffline(reachable == false);
    }
}

void SidebarStations::openAddStation() {
    if (!m_store) {
        return;
    }
    // The sheet is handed the window, not this section, so its callback may come after the section
    // is gone.
    QPointer<SidebarStations> self(this);
    auto* sheet = new AddStationSheet(
        m_store,
        [self](const QString& id) {
            if (self) {
                Q_EMIT self->screenRequested(Screen::station(id));
            }
        },
        window());
    sheet->open();
}

void SidebarStations::openAddressSheet(const PairedStation& station) {
    if (!m_store) {
        return;
    }
    auto* sheet = new AddressSheet(m_store, station, std::nullopt, window());
    sheet->open();
}

// Asks first and forgets the station only in the confirmed callback. A station with an empty name
// is passed on as having none, so the title reads "Remove this station?".
void SidebarStations::confirmRemoval(const PairedStation& station) {
    if (!m_store) {
        return;
    }
    // A question still open, perhaps about another station, is closed so that only one stands at a
    // time.
    if (m_confirmation) {
        m_confirmation->close();
    }
    // The name is the station's own: the question shows it as plain text.
    QMessageBox* box = askToConfirm(
        window(),
        Confirmation{SidebarText::removeStationTitle(station.name.isEmpty()
                                                         ? std::nullopt
                                                         : std::optional<QString>(station.name)),
                     SidebarText::removeStationMessage(), QStringLiteral("Remove")},
        [this, station] {
            // The answer comes some time after the test at the top, so the store is tested again.
            if (!m_store) {
                return;
            }
            m_store->forget(station);
            // The lambda holds its own copy of the station, so the id is still good after
            // forget(). The window is sent home only if it was showing the removed station; any
            // other screen stays.
            if (m_screen == Screen::station(station.id)) {
                Q_EMIT screenRequested(Screen::of(Screen::Kind::home));
            }
        },
        this);
    // Remembered so that the next call can close it and removeConfirmation() can return it.
    m_confirmation = box;
}
