// SPDX-License-Identifier: MIT
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QSocketNotifier;

// Carries work from worker threads to the main thread. Workers post tasks; they run on the main
// thread in the order posted. Once the owner closes the mailbox (in its destructor), further
// posts are dropped and queued tasks never run, so a worker may outlive its owner without
// reaching into it.
//
// The tasks travel under the mailbox's own lock, and a worker wakes the main thread by writing
// to an eventfd that the main thread's event loop watches. Workers never touch Qt's event
// queues, whose locks thread checkers cannot see (posting events from several threads at once
// showed up as races inside Qt).
//
// create() and close() on the main thread (the owner must close it before it goes); post() from
// any thread. Workers keep the mailbox alive through their shared pointer.
class MainThreadMailbox {
public:
    static std::shared_ptr<MainThreadMailbox> create();
    ~MainThreadMailbox();
    MainThreadMailbox(const MainThreadMailbox&) = delete;
    MainThreadMailbox& operator=(const MainThreadMailbox&) = delete;

    // Queues the task for the main thread; false (and dropped) once closed.
    bool post(std::function<void()> task);
    // Drops queued tasks and refuses new ones.
    void close();

private:
    MainThreadMailbox() = default;
    void drain();

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
    int m_fd = -1;                          // eventfd; -1 once closed
    QSocketNotifier* m_notifier = nullptr;  // main thread
    bool m_wakePending = false;
    bool m_draining = false;  // main thread only
};
