// SPDX-License-Identifier: MIT
#include "core/station/station_store.h"

#include <QFile>
#include <QSysInfo>
#include <QUuid>
#include <sys/stat.h>

#include "core/common/atomic_file.h"
#include "core/common/json_coding.h"
#include "core/common/store_problems.h"
#include "core/platform/app_paths.h"
#include "core/platform/notifier.h"
#include "core/platform/preference_store.h"
#include "core/station/file_token_vault.h"
#include "core/station/keyring_token_vault.h"
#include "core/station/station_address.h"
#include "core/station/token_keeper.h"
#include "core/station/token_vault.h"

namespace {

// Keeps the list of paired stations in a JSON file and their keys with a TokenKeeper, and joins
// the two again in memory. The constructor builds the keeper, then load() reads the file, takes
// the tokens it finds there and marks the other stations waiting; readKeys() later asks the keeper
// for those, and takeKeys() puts the answers into the list. In the other direction save() hands
// the known tokens to keepKey() and rewrites the file, and the keeper's answer updates the key
// states. The maps of vaulted, in-flight and legacy tokens decide what still has to be written
// where.
const char* const kClientIdKey = "stations.clientID";
const char* const kNotifyKey = "stations.notify";
const char* const kAlertsSeenKey = "stations.alertsSeen";

}  // namespace

StationStore::StationStore(QObject* parent) : StationStore(Setup{}, parent) {}

// The keeper must exist before load() runs, because load() may call save(), which passes tokens to
// m_keeper. Both vaults are moved out of m_setup here, while the rest of it stays in use for
// preferences and timing.
StationStore::StationStore(Setup setup, QObject* parent)
    : QObject(parent), m_setup(std::move(setup)) {
    const QString folder =
        m_setup.supportFolder.isEmpty() ? AppPaths::support() : m_setup.supportFolder;
    m_file = storeFiles(folder).front();
    std::unique_ptr<TokenVault> fileTokens = std::move(m_setup.fileTokens);
    TokenKeeper::Made makeKeyring;
    // This test and the one for makeKeyring have to come before the keeper is built, since moving
    // m_setup.tokens into it leaves that pointer null.
    if (!fileTokens && !(m_setup.tokens && m_setup.tokens->kind() == QLatin1String("file"))) {
        fileTokens = std::make_unique<FileTokenVault>(folder);
    }
    if (!m_setup.tokens) {
        // Asking the session bus whether it has a keyring is a call that can wait: the keeper
        // makes it on its own thread.
        makeKeyring = []() -> std::unique_ptr<TokenVault> {
            if (!secretServiceAvailable()) {
                return nullptr;
            }
            return std::make_unique<KeyringTokenVault>();
        };
    }
    m_keeper = std::make_unique<TokenKeeper>(this, std::move(m_setup.tokens), std::move(fileTokens),
                                             std::move(makeKeyring));
    m_notifier = m_setup.notifier ? m_setup.notifier : new Notifier(this);
    m_notify = preferences().boolValue(kNotifyKey).value_or(true);
    // Only the interval and the slot are set here; the constructor does not start the timer.
    m_poller.setInterval(timing().poll);
    connect(&m_poller, &QTimer::timeout, this, &StationStore::refresh);

    load();

    // A station to try things with, when none is paired: never saved until something changes.
    // SONDRELIX_DEBUG_STATION_NAME names it as the station itself is named.
    const QByteArray debugAddress = qgetenv("SONDRELIX_DEBUG_STATION");
    if (!debugAddress.isNull() && m_stations.isEmpty()) {
        if (const auto address = StationAddress::parse(QString::fromUtf8(debugAddress))) {
            PairedStation debug;
            debug.id = QStringLiteral("debug");
            const QString debugName = qEnvironmentVariable("SONDRELIX_DEBUG_STATION_NAME");
            debug.name = debugName.isEmpty() ? QStringLiteral("Sondrelix Station") : debugName;
            debug.host = address->host;
            debug.port = address->port;
            debug.token = QString::fromUtf8(qgetenv("SONDRELIX_DEBUG_STATION_TOKEN"));
            const QDateTime now = QDateTime::currentDateTimeUtc();
            // Cuts the time to whole seconds: at 12:00:05.750 msec() is 750, and adding -750 ms
            // gives 12:00:05.000.
            debug.added = now.addMSecs(-now.time().msec());
            m_stations = {debug};
            // Ready even with an empty token, so readKeys(), which asks only for waiting stations,
            // leaves this one out.
            m_keys[debug.id] = KeyState::ready;
        }
    }
    // A retry writes the list alone; keys are handed to the keeper again by save().
    m_retry = SaveRetry::shared().add(StoreProblems::Store::stations,
                                      [this](bool) { writeStationsFile(); });
}

// The constructor takes the front entry as m_file, so stations.json has to stay first.
QStringList StationStore::storeFiles(const QString& supportFolder) {
    return {supportFolder + QStringLiteral("/stations.json"),
            FileTokenVault(supportFolder).filePath()};
}

// The listener is deleted in the body, while the store's members still exist; they are destroyed
// only after the body ends.
StationStore::~StationStore() {
    if (m_listener) {
        delete m_listener;
        m_listener = nullptr;
    }
}

PreferenceStore& StationStore::preferences() const {
    return m_setup.preferences ? *m_setup.preferences : PreferenceStore::shared();
}

void StationStore::setNotify(bool notify) {
    m_notify = notify;
    preferences().setBool(kNotifyKey, notify);
    Q_EMIT notifyChanged();
}

QString StationStore::clientID() {
    // The first call fills m_clientID, from the stored text or from a new uppercase UUID that is
    // stored at once; later calls return this cached value without reading the preferences.
    if (!m_clientID) {
        m_clientID = preferences().stringValue(kClientIdKey);
        if (!m_clientID) {
            m_clientID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            preferences().setString(kClientIdKey, *m_clientID);
        }
    }
    return *m_clientID;
}

QString StationStore::clientName() {
    const QString name = QSysInfo::machineHostName().trimmed();
    return name.isEmpty() ? QStringLiteral("Linux computer") : name;
}

// Hands out a copy, so changing the result does not change m_stations; takeKeys() searches the
// list itself for that reason.
std::optional<PairedStation> StationStore::station(const QString& id) const {
    for (const PairedStation& s : m_stations) {
        if (s.id == id) {
            return s;
        }
    }
    return std::nullopt;
}

void StationStore::load() {
    QString error;
    const auto bytes = readWholeFile(m_file, &error);
    if (!bytes) {
        // No file yet: nothing paired, no alert markers either. A file that is there but cannot
        // be read goes aside first, so that pairing a station does not replace it.
        if (!error.isEmpty()) {
            if (const std::optional<QString> aside = setAsideDamaged(m_file)) {
                StoreProblems::shared().unreadable(StoreProblems::Store::stations, *aside, error);
            }
        }
        return;
    }
    QList<PairedStation> decoded;
    bool damaged = false;
    std::map<QString, QString> legacy;
    const auto json = json_coding::parse(*bytes);
    if (!json || !json->is_array()) {
        damaged = true;
    } else {
        // One bad record costs that record only.
        for (const auto& record : *json) {
            // The try block sits inside the loop so that a throw ends one record and not the whole
            // read. With three records of which the second throws, decoded holds two and damaged
            // is true.
            try {
                std::optional<QString> token;
                PairedStation station = stationRecordFromJson(record, &token);
                if (token) {
                    legacy[station.id] = *token;
                }
                decoded.push_back(std::move(station));
            } catch (const json_coding::JsonDecodeError&) {
                damaged = true;
            }
        }
    }
    // The file as it was goes aside (nothing typed by hand is lost), and the records that did
    // decode are written back at once below, so they are there on the next start too.
    std::optional<QString> aside;
    if (damaged) {
        aside = setAsideDamaged(m_file);
    }
    const bool setAside = aside.has_value();
    if (aside) {
        StoreProblems::shared().setAside(StoreProblems::Store::stations, *aside);
    }
    for (PairedStation& station : decoded) {
        if (const auto it = legacy.find(station.id); it != legacy.end()) {
            // The file's value wins over the keyring's; it stays in the file until it is kept.
            station.token = it->second;
            // Remembered apart from the station, so that writeStationsFile() goes on writing this
            // token until keepKey() learns that it was kept.
            m_legacyTokens[station.id] = station.token;
            m_keys[station.id] = KeyState::ready;
        } else {
            m_keys[station.id] = KeyState::waiting;  // read once the store starts
        }
    }
    m_stations = std::move(decoded);

    // The markers are taken all or none: they collect in a local map, and one value that is not a
    // number, as in {"a": 5, "b": "x"}, leaves m_alertsSeen as it was.
    if (const auto seen = preferences().value(kAlertsSeenKey); seen && seen->is_object()) {
        std::map<QString, double> markers;
        bool wellFormed = true;
        for (const auto& [id, value] : seen->items()) {
            if (!value.is_number()) {
                wellFormed = false;
                break;
            }
            markers[QString::fromStdString(id)] = value.get<double>();
        }
        if (wellFormed) {
            m_alertsSeen = std::move(markers);
        }
    }
    // A file that decoded without damage and without tokens is not rewritten. If the file set
    // aside held no array, the list is empty and save() writes an empty array.
    if (!legacy.empty() || setAside) {
        save();
    }
}

void StationStore::save() {
    for (const PairedStation& station : m_stations) {
        // A station whose key is waiting, missing or locked has no token here; passing the empty
        // text on would ask the keeper to store it as the key.
        if (!station.token.isEmpty()) {
            keepKey(station.id, station.token);
        }
    }
    writeStationsFile();
}

void StationStore::writeStationsFile() {
    json_coding::Json records = json_coding::Json::array();
    for (const PairedStation& station : m_stations) {
        json_coding::Json record = stationRecordToJson(station);
        // A token from an older file leaves the file only once it is kept elsewhere.
        const auto legacy = m_legacyTokens.find(station.id);
        // The token has to match too, not just the id: once a station has a newer token, neither
        // the old nor the new one is added to its record here.
        if (legacy != m_legacyTokens.end() && legacy->second == station.token) {
            record["token"] = json_coding::string(station.token);
        }
        records.push_back(std::move(record));
    }
    // After a failure the next save writes the whole list again.
    QString error;
    if (writeFileAtomically(m_file, json_coding::dumpPretty(records), &error)) {
        StoreProblems::shared().saved(StoreProblems::Store::stations);
    } else {
        StoreProblems::shared().saveFailed(StoreProblems::Store::stations, m_file, error);
    }
    ::chmod(QFile::encodeName(m_file).constData(), 0600);
}

// Marks the token as in flight, then lets the keeper's answer settle the maps and the key state.
// Without a callback, a token already confirmed or on its way is skipped, so repeated saves cost
// nothing. A refused token is in neither map afterwards, which is why the next save() offers it
// again.
void StationStore::keepKey(const QString& id, const QString& token,
                           std::function<void(bool kept)> then) {
    if (!then) {
        const auto vaulted = m_vaulted.find(id);
        const auto writing = m_writing.find(id);
        if ((vaulted != m_vaulted.end() && vaulted->second == token)
            || (writing != m_writing.end() && writing->second == token)) {
            return;
        }
    }
    m_writing[id] = token;
    m_keeper->write(id, token, [this, id, token, then](const TokenKeeper::Kept& kept) {
        // A newer write for the same station may have replaced the entry. If A and then B were
        // handed over, the answer for A finds B here and must leave it in flight.
        if (const auto writing = m_writing.find(id);
            writing != m_writing.end() && writing->second == token) {
            m_writing.erase(writing);
        }
        // The station may have been forgotten or given another token since the write was asked
        // for; the outcome for an old token must not change the state shown for the present one.
        const auto listed = station(id);
        const bool current = listed && listed->token == token;
        const bool isKept = kept.place != TokenKeeper::Place::none;
        if (isKept) {
            // The keeper runs writes in order, so the last one confirmed is what it holds.
            m_vaulted[id] = token;
            if (current) {
                setKeyState(id, KeyState::ready);
            }
            if (const auto legacy = m_legacyTokens.find(id);
                legacy != m_legacyTokens.end() && legacy->second == token) {
                // Erased before the file is written, because writeStationsFile() adds the token
                // for as long as this entry exists.
                m_legacyTokens.erase(legacy);
                writeStationsFile();
            }
        } else if (current) {
            // Tried again with the next save.
            setKeyState(id, KeyState::notKept, kept.reason);
        }
        if (then) {
            then(isKept);
        }
    });
}

StationStore::KeyState StationStore::keyState(const QString& stationId) const {
    const auto it = m_keys.find(stationId);
    return it == m_keys.end() ? KeyState::ready : it->second;
}

QString StationStore::keyProblem(const QString& stationId) const {
    const auto it = m_keyProblems.find(stationId);
    return it == m_keyProblems.end() ? QString() : it->second;
}

void StationStore::setKeyState(const QString& id, KeyState state, const QString& problem) {
    // Compared before the maps change. An id without an entry counts as ready with no problem, so
    // marking it ready for the first time emits nothing.
    const bool changed = keyState(id) != state || keyProblem(id) != problem;
    m_keys[id] = state;
    if (problem.isEmpty()) {
        // Drops the reason of an earlier refusal, so it does not outlive a later success.
        m_keyProblems.erase(id);
    } else {
        m_keyProblems[id] = problem;
    }
    if (changed) {
        Q_EMIT keysChanged();
    }
}

void StationStore::readKeys() {
    if (m_keysAsked) {
        return;
    }
    // Set before the list is searched, so even a call that finds no waiting station uses up the
    // one read; after that, retryKey() asks for single stations.
    m_keysAsked = true;
    QStringList ids;
    for (const PairedStation& station : m_stations) {
        if (keyState(station.id) == KeyState::waiting) {
            ids << station.id;
        }
    }
    askKeys(ids);
}

void StationStore::retryKey(const QString& stationId) {
    const KeyState state = keyState(stationId);
    if (!station(stationId) || (state != KeyState::missing && state != KeyState::locked)) {
        return;
    }
    // Has to come before the request: takeKeys() ignores an answer for a station that is not
    // waiting.
    setKeyState(stationId, KeyState::waiting);
    askKeys({stationId});
}

void StationStore::askKeys(const QStringList& ids) {
    if (ids.isEmpty()) {
        return;
    }
    m_keeper->read(ids,
                   [this](const std::map<QString, TokenKeeper::Found>& found) { takeKeys(found); });
}

// Writes m_keys directly instead of calling setKeyState(), so that an answer for several stations
// emits each signal at most once, after the whole list is up to date.
void StationStore::takeKeys(const std::map<QString, TokenKeeper::Found>& found) {
    bool tokens = false;
    bool states = false;
    for (const auto& [id, key] : found) {
        // A station paired again or forgotten meanwhile keeps what it has now.
        if (keyState(id) != KeyState::waiting) {
            continue;
        }
        PairedStation* listed = nullptr;
        for (PairedStation& s : m_stations) {
            if (s.id == id) {
                listed = &s;
                break;
            }
        }
        if (!listed) {
            continue;
        }
        switch (key.status) {
            case TokenKeeper::Found::Status::found:
                listed->token = key.token;
                // Noted as confirmed because it came from the keeper; otherwise the next save()
                // would hand the same token straight back.
                m_vaulted[id] = key.token;
                m_keys[id] = KeyState::ready;
                tokens = true;
                break;
            case TokenKeeper::Found::Status::absent:
                m_keys[id] = KeyState::missing;
                break;
            case TokenKeeper::Found::Status::locked:
                m_keys[id] = KeyState::locked;
                break;
        }
        states = true;
    }
    if (tokens) {
        Q_EMIT stationsChanged();
    }
    if (states) {
        Q_EMIT keysChanged();
    }
    // Stations that waited for their key are polled now; the others are not asked twice.
    if (m_started) {
        refresh();
    }
}
