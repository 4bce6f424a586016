// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QString>

#include "core/library/recording.h"

// Writes library.json off the main thread: the owner hands over a snapshot of the list after
// each change, one worker encodes and writes it atomically. A snapshot that is still waiting
// when a newer one arrives is dropped (the newer holds everything), so a burst of changes costs
// one write. A failed write is reported to StoreProblems::shared() (once, until a write
// succeeds) and dropped: the next snapshot writes the whole list again.
class LibraryWriter {
public:
    explicit LibraryWriter(QString path);
    // Writes the snapshot still waiting, then stops the worker.
    ~LibraryWriter();
    LibraryWriter(const LibraryWriter&) = delete;
    LibraryWriter& operator=(const LibraryWriter&) = delete;

    void submit(std::vector<Recording> snapshot);
    // Returns once every snapshot submitted so far is written (or its write has failed).
    void flush();
    // As flush(), but gives up after `timeout`: true when everything submitted was written (or
    // failed) by then, false when a write was still under way (it goes on without the caller).
    bool flushFor(std::chrono::milliseconds timeout);

private:
    void run();

    const QString m_path;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<std::vector<Recording>> m_pending;
    bool m_writing = false;
    bool m_stopping = false;
    std::thread m_thread;
};
