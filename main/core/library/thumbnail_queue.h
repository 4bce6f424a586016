// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/library/recording.h"

class MainThreadMailbox;

// Draws thumbnails in the background, several at once, on a few threads of its own that live as
// long as the process. Each job works on its own copy of the record and writes only that
// record's picture; when it ends (picture or not) its `done` task is posted to the mailbox,
// which drops it once the owner has gone.
//
// Not QThreadPool: its idle-thread bookkeeping grows Qt-internal lists from several threads
// under locks a thread checker cannot see, which made every thumbnail test report races.
class ThumbnailQueue {
public:
    static ThumbnailQueue& shared();

    void enqueue(Recording recording, std::shared_ptr<MainThreadMailbox> mailbox,
                 std::function<void()> done);
    // Waits until every job posted with this mailbox has ended, or the time is up (a file on a
    // dead mount may never answer). The owner calls it on its way out, so that no picture is
    // still being drawn while the program tears down.
    void waitFor(const MainThreadMailbox* mailbox, std::chrono::milliseconds limit);

private:
    struct Job {
        Recording recording;
        std::shared_ptr<MainThreadMailbox> mailbox;
        std::function<void()> done;
    };

    ThumbnailQueue() = default;
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool owns(const MainThreadMailbox* mailbox) const;

    std::condition_variable m_ended;
    std::deque<Job> m_jobs;
    std::vector<const MainThreadMailbox*> m_running;
    int m_threads = 0;
    int m_idle = 0;
};
