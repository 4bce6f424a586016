// SPDX-License-Identifier: MIT
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "library/recording.h"

class MainThreadMailbox;

// Draws thumbnails on the application's thread pool, several at once. Each job works on its own
// copy of the record and writes only that record's picture; when it ends (picture or not) its
// `done` task is posted to the mailbox, which drops it once the owner has gone.
class ThumbnailQueue {
public:
    static ThumbnailQueue& shared();

    void enqueue(Recording recording, std::shared_ptr<MainThreadMailbox> mailbox,
                 std::function<void()> done);

private:
    struct Job {
        Recording recording;
        std::shared_ptr<MainThreadMailbox> mailbox;
        std::function<void()> done;
    };

    ThumbnailQueue() = default;
    void runOne();

    std::mutex m_mutex;
    std::deque<Job> m_jobs;
};
