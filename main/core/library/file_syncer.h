// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

// Flushes recording files to the disk (fdatasync) on a thread of its own, "File sync", so that
// the thread writing a recording never waits for the disk. The recorders write on the DSP thread
// under the worker's lock, which the main thread takes too: a flush there (tens of milliseconds
// for a second of wide I/Q on a slow disk) would stall the signal chain and the window alike.
//
// A writer takes a ticket for its open file once and asks for a flush as often as it likes; a
// flush already waiting is not queued twice. The ticket holds a duplicate of the file's
// descriptor, so a flush still waiting when the writer closes its file flushes the right file
// (never a descriptor number reused meanwhile) and the file stays open until that flush is done.
// Any thread; the thread starts with the first request and lives as long as the process.
class FileSyncer {
public:
    struct Ticket;

    static FileSyncer& shared();

    // A ticket for the open file `fd` (duplicated; the caller keeps and closes its own), or
    // nullptr when the descriptor cannot be duplicated (then flushes are simply not made).
    static std::shared_ptr<Ticket> track(int fd);

    // Queues a flush of the ticket's file unless one is waiting already. Never blocks on the
    // disk. A null ticket is ignored.
    void request(const std::shared_ptr<Ticket>& ticket);

    // Returns once every flush requested before the call is done (tests and benchmarks).
    void drain();
    // Flushes made so far, successful or not.
    std::uint64_t flushes() const;

private:
    FileSyncer() = default;
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::shared_ptr<Ticket>> m_queue;
    bool m_started = false;
    bool m_flushing = false;
    std::uint64_t m_flushes = 0;
};
