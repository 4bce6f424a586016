// SPDX-License-Identifier: MIT
#include "core/library/library_writer.h"

#include <pthread.h>

#include "core/common/atomic_file.h"
#include "core/common/store_problems.h"
#include "core/library/library_file.h"

// Hands list snapshots from the owner's thread to one worker through a single slot, m_pending,
// guarded by m_mutex. submit() fills the slot and wakes run(), which empties it, writes with the
// lock released and reports the result, while flush() and flushFor() wait on m_idle. The worker
// starts in the constructor body, when the other members already exist, and the destructor joins
// it.
LibraryWriter::LibraryWriter(QString path) : m_path(std::move(path)) {
    m_thread = std::thread([this] { run(); });
}

LibraryWriter::~LibraryWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void LibraryWriter::submit(std::vector<Recording> snapshot) {
    {
        std::lock_guard lock(m_mutex);
        m_pending = std::move(snapshot);
    }
    m_wake.notify_one();
}

void LibraryWriter::flush() {
    std::unique_lock lock(m_mutex);
    // m_pending is already empty while its snapshot is being written, so m_writing has to be
    // checked too.
    m_idle.wait(lock, [this] { return !m_pending && !m_writing; });
}

bool LibraryWriter::flushFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, timeout, [this] { return !m_pending && !m_writing; });
}

void LibraryWriter::run() {
    pthread_setname_np(pthread_self(), "Library save");
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_pending || m_stopping; });
        // Testing the slot rather than m_stopping lets a snapshot submitted just before
        // destruction still be written.
        if (!m_pending) {
            return;  // stopping with nothing left to write
        }
        std::vector<Recording> snapshot = std::move(*m_pending);
        m_pending.reset();
        m_writing = true;
        lock.unlock();
        QString error;
        const bool written = writeFileAtomically(m_path, LibraryFile::encode(snapshot), &error);
        snapshot.clear();
        if (written) {
            StoreProblems::shared().saved(StoreProblems::Store::library);
        } else {
            StoreProblems::shared().saveFailed(StoreProblems::Store::library, m_path, error);
        }
        lock.lock();
        m_writing = false;
        if (!m_pending) {
            m_idle.notify_all();
        }
    }
}
