// SPDX-License-Identifier: MIT
#include "core/common/save_retry.h"

#include <algorithm>
#include <utility>

#include <QCoreApplication>
#include <QTimer>

namespace {

std::size_t indexOf(StoreProblems::Store store) {
    return static_cast<std::size_t>(store);
}

}  // namespace

// Id 0 means no registration, and real ids start at 1. Taking the id leaves the source at 0, so
// its destructor removes nothing.
SaveRetry::Registration::Registration(Registration&& other) noexcept
    : m_id(std::exchange(other.m_id, 0)) {}

SaveRetry::Registration& SaveRetry::Registration::operator=(Registration&& other) noexcept {
    // Without this check, moving a handle onto itself would remove its own entry. Otherwise the
    // entry held so far is removed before the new id is taken.
    if (this != &other) {
        if (m_id != 0) {
            SaveRetry::shared().remove(m_id);
        }
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

SaveRetry::Registration::~Registration() {
    if (m_id != 0) {
        SaveRetry::shared().remove(m_id);
    }
}

// Living on the reporter's thread makes failed() and recovered() run there, so the timers are
// created, started and stopped on a single thread and need no lock.
SaveRetry::SaveRetry() {
    StoreProblems& problems = StoreProblems::shared();
    moveToThread(problems.thread());
    connect(&problems, &StoreProblems::failed, this, &SaveRetry::failed);
    connect(&problems, &StoreProblems::recovered, this, &SaveRetry::recovered);
}

SaveRetry& SaveRetry::shared() {
    // Never deleted, so a handle destroyed late, even during static destruction, can still call
    // remove().
    static SaveRetry* const retry = new SaveRetry;
    return *retry;
}

// A store may have several entries; saveAgain() runs them in the order they were added.
SaveRetry::Registration SaveRetry::add(StoreProblems::Store store, SaveAgain saveAgain) {
    std::lock_guard lock(m_mutex);
    const int id = m_nextId++;
    m_entries.push_back(Entry{id, store, std::move(saveAgain)});
    return Registration(id);
}

void SaveRetry::remove(int id) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [id](const Entry& e) { return e.id == id; });
}

void SaveRetry::setWait(std::chrono::milliseconds wait) {
    std::lock_guard lock(m_mutex);
    m_wait = wait;
}

void SaveRetry::failed(StoreProblems::Store store) {
    const std::size_t i = indexOf(store);
    QTimer*& timer = m_timers[i];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, store] {
            // The store may have saved in the meantime with its recovered signal still queued, so
            // the state is asked again before writing.
            if (StoreProblems::shared().isFailing(store)) {
                saveAgain(store, false);  // a failure starts the next wait
            }
        });
    }
    // Restarting the timer here would push the retry back with each new failure, and a store that
    // changes often might never reach it.
    if (timer->isActive()) {
        return;  // a change failed again while a retry is on its way
    }
    std::chrono::milliseconds wait;
    {
        // setWait() may run on another thread, so the wait is copied under the lock. A new value
        // applies from the next start, not to a timer already running.
        std::lock_guard lock(m_mutex);
        wait = m_wait;
    }
    timer->start(wait);
}

void SaveRetry::recovered(StoreProblems::Store store) {
    const std::size_t i = indexOf(store);
    if (m_timers[i]) {
        m_timers[i]->stop();
    }
}

void SaveRetry::saveAgain(StoreProblems::Store store, bool wait) {
    // The functions are copied so that the lock can be released before they run, and so that
    // entries added or removed meanwhile do not disturb the loop.
    std::vector<SaveAgain> saves;
    {
        std::lock_guard lock(m_mutex);
        for (const Entry& entry : m_entries) {
            if (entry.store == store) {
                saves.push_back(entry.saveAgain);
            }
        }
    }
    // Outside the lock: a store takes its own locks and reports while it saves.
    for (const SaveAgain& save : saves) {
        save(wait);
    }
}

std::vector<StoreProblems::Store> SaveRetry::saveFailingNow(
    const std::function<void(StoreProblems::Store)>& before) {
    StoreProblems& problems = StoreProblems::shared();
    std::vector<StoreProblems::Store> failing;
    for (std::size_t i = 0; i < StoreProblems::kStoreCount; ++i) {
        const auto store = static_cast<StoreProblems::Store>(i);
        if (problems.isFailing(store)) {
            // Calling an empty std::function throws, and the default argument is an empty one.
            if (before) {
                before(store);
            }
            // Waiting makes stores that write on their own thread finish first, so the check below
            // sees the outcome of this save. saveAgain() returns nothing; the result is known only
            // through StoreProblems.
            saveAgain(store, true);
            if (problems.isFailing(store)) {
                failing.push_back(store);
            }
        }
    }
    return failing;
}
