// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include "core/common/save_retry.h"
#include "core/station/paired_station.h"
#include "core/station/remote_listener.h"
#include "core/station/station_alert.h"
#include "core/station/station_clips.h"
#include "core/station/station_failure.h"
#include "core/station/station_history.h"
#include "core/station/station_live.h"
#include "core/station/station_timing.h"
#include "core/station/token_keeper.h"

class Notifier;
class PreferenceStore;
class StationBrowser;
class TokenKeeper;
class TokenVault;

// The paired remote stations and their state: the list kept in stations.json (keys in the
// keyring, or in an owner-only file when the keyring refuses them), the stations seen on the local
// network, each station's last live state, whether it answered its last poll, whether it refused
// the key it was sent, its alerts, and the one live listening session. Polls every paired station
// every 3 s once started; turns new alerts into desktop notifications. A damaged or unreadable
// stations.json that is set aside, and a save that fails (tried again, whole, with the next
// change), are reported to StoreProblems::shared().
//
// The keys are read when the store starts (the window is on screen by then: a locked keyring asks
// its owner to unlock it) and every key goes through TokenKeeper, so the main thread never waits
// for the keyring. A station is polled once its key is known.
//
// Main thread only. Operations that a view waits for take a context object and a callback that
// runs on the main thread (not at all once the context is gone).
class StationStore : public QObject {
    Q_OBJECT

public:
    // One station advertised on the local network (DNS-SD service "_sondrelix._tcp").
    struct Found {
        QString id;                        // the service instance name
        QString name;                      // the same, shown to the user
        std::optional<QString> stationID;  // TXT "id": the station's own identifier
        std::optional<QString> host;       // IPv4, once the service answered a connection
        std::optional<std::int64_t> port;
        std::optional<QString> version;  // TXT "ver"
        friend bool operator==(const Found&, const Found&) = default;
    };

    // A new address seen for a paired station that stopped answering, confirmed by the
    // station's own hello there. Nothing moves (and no token goes there) until the user
    // accepts it.
    struct Suggestion {
        QString host;
        std::int64_t port = 0;
        friend bool operator==(const Suggestion&, const Suggestion&) = default;
    };

    // What this computer knows of a station's key.
    enum class KeyState {
        ready,    // known: kept in the keyring or the file (or given for this run)
        waiting,  // being read; the keyring may be asking its owner to unlock it
        missing,  // neither the keyring nor the file holds one
        locked,   // the keyring holds one but stayed locked, or did not answer
        notKept,  // known for this run, but neither the keyring nor the file took it
    };

    struct Setup {
        PreferenceStore* preferences = nullptr;  // null: PreferenceStore::shared()
        QString supportFolder;                   // empty: AppPaths::support()
        // Where keys go first. Null: the desktop keyring when the session has one.
        std::unique_ptr<TokenVault> tokens;
        // Where keys go when the first place refuses them. Null: the owner-only file in the
        // support folder (none when `tokens` is that file already).
        std::unique_ptr<TokenVault> fileTokens;
        Notifier* notifier = nullptr;    // null: a desktop notifier of its own
        bool discovery = true;           // browse the local network once started
        RemoteListener::Setup listener;  // also gives the timing of the store
    };

    explicit StationStore(QObject* parent = nullptr);
    explicit StationStore(Setup setup, QObject* parent = nullptr);
    ~StationStore() override;

    // The files the store may write in a support folder: stations.json and the owner-only token
    // file used without a keyring.
    static QStringList storeFiles(const QString& supportFolder);

    // Published state.
    const QList<PairedStation>& stations() const { return m_stations; }
    const QList<Found>& found() const { return m_found; }
    const std::map<QString, StationLive>& live() const { return m_live; }
    const std::map<QString, bool>& reachable() const { return m_reachable; }
    const std::map<QString, std::vector<StationAlert>>& alerts() const { return m_alerts; }
    RemoteListener* listener() const { return m_listener; }
    const std::map<QString, Suggestion>& suggestedAddresses() const { return m_suggestions; }
    // Ready for a station the store does not know.
    KeyState keyState(const QString& stationId) const;
    // Why a key was not kept (KeyState::notKept), in the system's words; may be empty.
    QString keyProblem(const QString& stationId) const;
    // The station's own words, for each station whose last poll it refused (HTTP 401 or 403):
    // it does not take the key this computer sent.
    const std::map<QString, QString>& refusals() const { return m_refusals; }
    bool notify() const { return m_notify; }
    // Stored in "stations.notify" on every assignment.
    void setNotify(bool notify);

    // This computer towards the stations: a UUID made once and kept in "stations.clientID",
    // and the host's name ("Linux computer" when it has none).
    QString clientID();
    static QString clientName();

    std::optional<PairedStation> station(const QString& id) const;
    // The found stations not paired yet (a found station without a TXT id is always listed).
    QList<Found> unpaired() const;

    // Reads the keys, starts discovery, the 3 s poll and the debug listen; only the first call
    // acts.
    void start();
    // Reads the keys of the listed stations (start() does it); only the first call acts.
    void readKeys();
    // Reads the station's key again, when it was missing or the keyring stayed locked.
    void retryKey(const QString& stationId);
    // Polls every station that has no poll in flight (and fetches alerts when due).
    void refresh();

    // Pairs with the station at host:port using the code it shows. `done` runs once the key has
    // been kept (or could not be: see keyState()).
    void pair(const QString& host, std::int64_t port, const QString& code, QObject* context,
              std::function<void(StationResult<PairedStation>)> done);
    // Removes the station here and tells it in the background.
    void forget(const PairedStation& station);
    void setAddress(const PairedStation& station, const QString& host, std::int64_t port);
    void rename(const PairedStation& station, const QString& name);
    // Moves the station to its suggested address (saves and polls), or drops the suggestion.
    void acceptSuggestedAddress(const QString& stationId);
    void dismissSuggestedAddress(const QString& stationId);

    // Fetches the station's alerts and notifies the new ones; never fails to the caller.
    void loadAlerts(const PairedStation& station, std::function<void()> done = {});
    void history(const PairedStation& station, QObject* context,
                 std::function<void(StationResult<StationHistory>)> done);
    void clips(const PairedStation& station, const QString& query, QObject* context,
               std::function<void(StationResult<StationClips>)> done);
    QUrl clipURL(const PairedStation& station, const StationClips::Clip& clip) const;
    // `done` (when given) runs once the station answered or the request failed.
    void setStarred(const PairedStation& station, double frequency, bool starred,
                    std::function<void()> done = {});

    // Starts listening (or retunes the running session of the same station when a frequency is
    // given). A session that has ended is replaced by a new one.
    void listen(const PairedStation& station, std::optional<double> frequency,
                std::optional<DemodMode> mode);
    void stopListening();

    const StationTiming& timing() const { return m_setup.listener.timing; }
    // Where the stations are kept.
    QString filePath() const { return m_file; }

Q_SIGNALS:
    void stationsChanged();
    void foundChanged();
    void liveChanged();
    void reachableChanged();
    void alertsChanged();
    void listenerChanged();
    void notifyChanged();
    void suggestedAddressesChanged();
    void keysChanged();
    void refusalsChanged();
    // A poll of the station ended (tests and diagnostics).
    void polled(const QString& stationId, bool reachable);

private:
    friend class StationStoreTestAccess;  // tests feed discovery results
    void load();
    void save();
    void writeStationsFile();
    // Hands the key to the keeper unless it holds that key already; `then` (when given) runs once
    // it was kept or refused, and always asks the keeper.
    void keepKey(const QString& id, const QString& token, std::function<void(bool kept)> then = {});
    void askKeys(const QStringList& ids);
    void takeKeys(const std::map<QString, TokenKeeper::Found>& found);
    void setKeyState(const QString& id, KeyState state, const QString& problem = {});
    void noteRefusal(const PairedStation& asked, const StationResult<StationLive>& result);
    void poll(const PairedStation& station, bool alertsDue);
    void takeAlerts(const PairedStation& station, std::vector<StationAlert> alerts);
    void notifyAlerts(const PairedStation& station, const std::vector<StationAlert>& fresh);
    void startDebugListen();
    // Stops and lets go of the listener (deleted once control returns to the event loop).
    void dropListener();
    PreferenceStore& preferences() const;

    // Discovery (station_store_discovery.cpp).
    void browse();
    void updateFound(const QList<Found>& services);
    void resolved(const QString& name, const QString& host, std::int64_t port);
    void checkSuggestion(const QString& stationId, const QString& host, std::int64_t port);

    Setup m_setup;
    QString m_file;
    std::unique_ptr<TokenKeeper> m_keeper;
    Notifier* m_notifier = nullptr;

    QList<PairedStation> m_stations;
    QList<Found> m_found;
    std::map<QString, StationLive> m_live;
    std::map<QString, bool> m_reachable;
    std::map<QString, std::vector<StationAlert>> m_alerts;
    SaveRetry::Registration m_retry;
    // Alert fetches per station: the number of the last one asked, and of the last one taken. A
    // poll's fetch and one the user asked for can overlap and answer in either order; an answer
    // older than the one taken is dropped, so the list never goes back to an earlier state.
    struct AlertFetches {
        std::uint64_t asked = 0;
        std::uint64_t taken = 0;
    };
    std::map<QString, AlertFetches> m_alertFetches;
    RemoteListener* m_listener = nullptr;  // deleted later: it may be calling us
    std::map<QString, Suggestion> m_suggestions;
    bool m_notify = true;

    std::optional<QString> m_clientID;
    StationBrowser* m_browser = nullptr;
    bool m_started = false;
    QTimer m_poller;
    std::map<QString, double> m_alertsSeen;
    std::set<QString> m_refreshing;
    std::optional<std::chrono::steady_clock::time_point> m_lastAlertPoll;
    // Tokens the keeper has confirmed, tokens on their way there, and tokens of an older file
    // still waiting to get there (those stay in stations.json until then).
    std::map<QString, QString> m_vaulted;
    std::map<QString, QString> m_writing;
    std::map<QString, QString> m_legacyTokens;
    std::map<QString, KeyState> m_keys;
    std::map<QString, QString> m_keyProblems;
    std::map<QString, QString> m_refusals;
    bool m_keysAsked = false;
    std::set<QString> m_checkingSuggestion;
};
