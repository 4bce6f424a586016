// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <QString>
#include <QStringList>

#include "core/station/token_vault.h"

class QObject;

// The station store's keys, without the main thread ever waiting for them: every read, write and
// removal runs in order on one thread of its own ("Keys"), and its result comes back to the
// owner's thread through its event queue. The owner (the store) owns the keeper, so it outlives
// the thread.
//
// Two places: the keyring, and the owner-only file for when the keyring refuses. A key goes to
// the keyring when it takes it, and then leaves the file; when the keyring refuses (no keyring,
// a locked one whose owner dismissed the prompt, no answer), it goes to the file. So the file
// holds a station's key only when the last write went there, and a read asks the file first:
// a key kept there never makes the keyring ask its owner anything.
class TokenKeeper {
public:
    enum class Place { none, keyring, file };

    struct Found {
        enum class Status {
            found,   // `token` holds it
            absent,  // neither place has one
            locked,  // the keyring has one but stayed locked (or did not answer)
        };
        Status status = Status::absent;
        QString token;
    };
    // Where a write went; `none` when neither place took it, and then `reason` says why the
    // last one refused.
    struct Kept {
        Place place = Place::none;
        QString reason;
    };

    using Made = std::function<std::unique_ptr<TokenVault>()>;

    // `keyring` is where keys go first; when it is null, `makeKeyring` (when given) makes it on
    // the keys thread before the first task (asking the session bus whether there is a keyring at
    // all may wait), and may give null. `file` is the owner-only file, or null when `keyring` is
    // that file already. Results reach the main thread through `owner`, which must outlive the
    // keeper.
    TokenKeeper(QObject* owner, std::unique_ptr<TokenVault> keyring,
                std::unique_ptr<TokenVault> file, Made makeKeyring = {});
    // Writes and removals already asked for still run, without waiting for a person at the
    // keyring (a write it refuses goes to the file); reads not started yet are dropped.
    ~TokenKeeper();
    TokenKeeper(const TokenKeeper&) = delete;
    TokenKeeper& operator=(const TokenKeeper&) = delete;

    void read(const QStringList& ids, std::function<void(std::map<QString, Found>)> done);
    void write(const QString& id, const QString& token, std::function<void(Kept)> done);
    void remove(const QString& id);

private:
    struct Task {
        enum class Kind { read, write, remove } kind = Kind::read;
        QStringList ids;
        QString token;
        std::function<void(std::map<QString, Found>)> found;
        std::function<void(Kept)> kept;
    };

    void post(Task task);
    void loop();
    void runTask(Task& task, bool closing);
    Found readOne(const QString& id);
    Kept writeOne(const QString& id, const QString& token);
    void removeOne(const QString& id);

    QObject* m_owner;
    std::mutex m_lock;  // guards the queue, the closing flag and the keyring pointer's setting
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    bool m_closing = false;

    // Set up and used on the keys thread only; the destructor tells the keyring to stop waiting.
    Made m_makeKeyring;
    std::unique_ptr<TokenVault> m_keyring;
    std::unique_ptr<TokenVault> m_file;

    std::thread m_thread;  // last: it starts once everything above is in place
};
