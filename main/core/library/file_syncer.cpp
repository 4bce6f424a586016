// SPDX-License-Identifier: MIT
#include "core/library/file_syncer.h"

#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

struct FileSyncer::Ticket {
    explicit Ticket(int descriptor) : fd(descriptor) {}
    ~Ticket() { ::close(fd); }
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;

    const int fd;
    bool queued = false;  // guarded by the syncer's mutex
};

FileSyncer& FileSyncer::shared() {
    // Never destroyed: a flush may still be running on a slow disk when the process exits.
    static FileSyncer* const instance = new FileSyncer;
    return *instance;
}

std::shared_ptr<FileSyncer::Ticket> FileSyncer::track(int fd) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return nullptr;
    }
    return std::make_shared<Ticket>(copy);
}

void FileSyncer::request(const std::shared_ptr<Ticket>& ticket) {
    if (!ticket) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        if (ticket->queued) {
            return;
        }
        ticket->queued = true;
        m_queue.push_back(ticket);
        if (!m_started) {
            m_started = true;
            std::thread([this] { run(); }).detach();
        }
    }
    m_wake.notify_one();
}

void FileSyncer::drain() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_flushing; });
}

std::uint64_t FileSyncer::flushes() const {
    std::lock_guard lock(m_mutex);
    return m_flushes;
}

void FileSyncer::run() {
    pthread_setname_np(pthread_self(), "File sync");
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_queue.empty(); });
        std::shared_ptr<Ticket> ticket = std::move(m_queue.front());
        m_queue.pop_front();
        // Cleared before the flush: data written while it runs needs another one.
        ticket->queued = false;
        m_flushing = true;
        lock.unlock();
        ::fdatasync(ticket->fd);
        ticket.reset();  // may close the file, off the writer's thread
        lock.lock();
        m_flushing = false;
        ++m_flushes;
        if (m_queue.empty()) {
            m_idle.notify_all();
        }
    }
}
