// SPDX-License-Identifier: MIT
#include "ui/shell/quit_deadline.h"

#include <cstdio>
#include <cstdlib>

#include <QLoggingCategory>
#include <pthread.h>

#include "core/common/store_problems.h"

namespace {

// Puts a time limit on quitting: arm() starts a thread that sleeps until the limit, and destroying
// the object in time wakes and ends it. Otherwise expire() logs what was not saved and ends the
// process. The mutex guards the disarmed flag and the path given to saving().
Q_LOGGING_CATEGORY(lcQuit, "sondrelix.stores")

}  // namespace

QuitDeadline::~QuitDeadline() {
    {
        // Set under the mutex, so the change can't slip in between the watcher's check and its
        // sleep and leave the wake-up unheard.
        std::lock_guard lock(m_mutex);
        m_disarmed = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void QuitDeadline::arm(std::chrono::milliseconds limit) {
    // The first limit stands; later calls change nothing.
    if (m_thread.joinable()) {
        return;
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    m_thread = std::thread([this, end] { watch(end); });
}

bool QuitDeadline::isArmed() const {
    return m_thread.joinable();
}

void QuitDeadline::saving(const QString& path) {
    std::lock_guard lock(m_mutex);
    m_saving = path;
}

void QuitDeadline::watch(std::chrono::steady_clock::time_point end) {
    pthread_setname_np(pthread_self(), "Quit deadline");
    std::unique_lock lock(m_mutex);
    if (m_wake.wait_until(lock, end, [this] { return m_disarmed; })) {
        return;
    }
    // expire() takes the same mutex, which is not recursive.
    lock.unlock();
    expire();
}

void QuitDeadline::expire() {
    QString current;
    {
        std::lock_guard lock(m_mutex);
        current = m_saving;
    }
    if (!current.isEmpty()) {
        qCWarning(lcQuit).noquote() << "quitting without saving" << current
                                    << "- the disk did not finish writing it in time";
    }
    const StoreProblems& problems = StoreProblems::shared();
    for (std::size_t i = 0; i < StoreProblems::kStoreCount; ++i) {
        const auto store = static_cast<StoreProblems::Store>(i);
        // A band recording's metadata was said missing when the recording ended.
        if (store == StoreProblems::Store::recordingMetadata) {
            continue;
        }
        const auto failure = problems.failure(store);
        // The file still being written was reported above.
        if (failure && failure->path != current) {
            qCWarning(lcQuit).noquote()
                << "quitting without saving" << failure->path << "-" << failure->reason;
        }
    }
    // _Exit() need not flush the stream buffers.
    std::fflush(stderr);
    // The main thread is still inside a write: no destructor may run under it.
    std::_Exit(0);
}
