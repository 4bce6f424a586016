// SPDX-License-Identifier: MIT
#include "core/station/token_keeper.h"

#include <pthread.h>

#include "core/common/queued_call.h"

// Serializes slow token storage on one worker thread. The public calls pack their arguments into a
// Task and post() queues it; loop() takes the oldest one under m_lock, and runTask() carries it
// out with the lock released, so a waiting keyring does not hold up post(). Answers go back
// through queuedCall() on the owner. Once the destructor sets m_closing, loop() empties the queue
// before it ends, and tasks taken from then on give no answer.
TokenKeeper::TokenKeeper(QObject* owner, std::unique_ptr<TokenVault> keyring,
                         std::unique_ptr<TokenVault> file, Made makeKeyring)
    : m_owner(owner),
      m_makeKeyring(std::move(makeKeyring)),
      m_keyring(std::move(keyring)),
      m_file(std::move(file)) {
    m_thread = std::thread([this] { loop(); });
}

TokenKeeper::~TokenKeeper() {
    {
        std::lock_guard lock(m_lock);
        m_closing = true;
        // Null here can mean that loop() is still making the keyring; it then sees m_closing and
        // passes on the stop itself.
        if (m_keyring) {
            m_keyring->stopWaiting();
        }
    }
    m_wake.notify_all();
    // The queued writes and removals finish here, while the vaults they use still exist.
    m_thread.join();
}

void TokenKeeper::read(const QStringList& ids, std::function<void(std::map<QString, Found>)> done) {
    Task task;
    task.kind = Task::Kind::read;
    task.ids = ids;
    task.found = std::move(done);
    post(std::move(task));
}

void TokenKeeper::write(const QString& id, const QString& token, std::function<void(Kept)> done) {
    Task task;
    task.kind = Task::Kind::write;
    task.ids = {id};
    task.token = token;
    task.kept = std::move(done);
    post(std::move(task));
}

void TokenKeeper::remove(const QString& id) {
    Task task;
    task.kind = Task::Kind::remove;
    task.ids = {id};
    post(std::move(task));
}

void TokenKeeper::post(Task task) {
    {
        std::lock_guard lock(m_lock);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void TokenKeeper::loop() {
    pthread_setname_np(pthread_self(), "Keys");
    if (!m_keyring && m_makeKeyring) {
        // Made without the lock, because this may wait and post() needs the lock to queue tasks
        // meanwhile.
        std::unique_ptr<TokenVault> keyring = m_makeKeyring();
        std::lock_guard lock(m_lock);
        m_keyring = std::move(keyring);
        if (m_keyring && m_closing) {
            m_keyring->stopWaiting();
        }
    }
    for (;;) {
        Task task;
        bool closing = false;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_closing || !m_tasks.empty(); });
            // Closing alone does not end the loop: with two writes still queued, two more passes
            // run them and the third returns here.
            if (m_tasks.empty()) {
                return;  // closing, and nothing left to keep
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
            closing = m_closing;
        }
        runTask(task, closing);
    }
}

void TokenKeeper::runTask(Task& task, bool closing) {
    switch (task.kind) {
        case Task::Kind::read: {
            if (closing) {
                return;  // nobody is left to hear the answer
            }
            std::map<QString, Found> found;
            for (const QString& id : task.ids) {
                found[id] = readOne(id);
            }
            queuedCall(m_owner,
                       [done = std::move(task.found), found = std::move(found)] { done(found); });
            return;
        }
        case Task::Kind::write: {
            Kept kept = writeOne(task.ids.front(), task.token);
            // The write above has taken place even when closing; only its answer is dropped.
            if (!closing && task.kept) {
                queuedCall(m_owner,
                           [done = std::move(task.kept), kept = std::move(kept)] { done(kept); });
            }
            return;
        }
        case Task::Kind::remove:
            removeOne(task.ids.front());
            return;
    }
}

TokenKeeper::Found TokenKeeper::readOne(const QString& id) {
    if (m_file) {
        if (auto token = m_file->read(id)) {
            return {Found::Status::found, *token};
        }
    }
    if (m_keyring) {
        if (auto token = m_keyring->read(id)) {
            return {Found::Status::found, *token};
        }
        // Asked only after read() gave nothing, to tell a key that stayed locked from one that was
        // never stored.
        if (m_keyring->holdsLocked(id)) {
            return {Found::Status::locked, {}};
        }
    }
    return {Found::Status::absent, {}};
}

TokenKeeper::Kept TokenKeeper::writeOne(const QString& id, const QString& token) {
    QString reason;
    if (m_keyring) {
        if (m_keyring->write(id, token)) {
            // The file must not hold an older key that a read would find first.
            if (m_file && m_file->read(id)) {
                m_file->remove(id);
            }
            // The vault in the keyring's position may itself be file-based, so the place follows
            // its kind().
            return {m_keyring->kind() == QLatin1String("file") ? Place::file : Place::keyring, {}};
        }
        reason = m_keyring->lastError();
    }
    if (m_file) {
        if (m_file->write(id, token)) {
            return {Place::file, {}};
        }
        // Replaces the keyring's reason; without a file vault, the keyring's own reason is what
        // gets returned.
        reason = m_file->lastError();
    }
    return {Place::none, reason};
}

void TokenKeeper::removeOne(const QString& id) {
    // Both places are cleared, since the key may be in either one.
    if (m_keyring) {
        m_keyring->remove(id);
    }
    if (m_file) {
        m_file->remove(id);
    }
}
