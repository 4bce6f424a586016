// SPDX-License-Identifier: MIT
#include "core/library/main_thread_mailbox.h"

#include <cstdint>

#include <QSocketNotifier>
#include <sys/eventfd.h>
#include <unistd.h>

// Passes tasks from worker threads to the main thread through a locked queue and an eventfd.
// post() queues a task and writes to the descriptor, the notifier fires in the main event loop,
// and drain() runs the queue until it is empty or closed. m_fd doubles as the open flag, so a box
// whose eventfd could not be made refuses tasks just like a closed one.
std::shared_ptr<MainThreadMailbox> MainThreadMailbox::create() {
    std::shared_ptr<MainThreadMailbox> box(new MainThreadMailbox());
    box->m_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (box->m_fd >= 0) {
        box->m_notifier = new QSocketNotifier(box->m_fd, QSocketNotifier::Read);
        // A shared pointer here would form a cycle, box to notifier to lambda to box, and keep the
        // box alive until it was closed.
        std::weak_ptr<MainThreadMailbox> weak = box;
        QObject::connect(box->m_notifier, &QSocketNotifier::activated, [weak] {
            if (const auto locked = weak.lock()) {
                locked->drain();
            }
        });
    }
    return box;
}

MainThreadMailbox::~MainThreadMailbox() {
    close();
}

bool MainThreadMailbox::post(std::function<void()> task) {
    std::lock_guard lock(m_mutex);
    if (m_fd < 0) {
        return false;
    }
    m_tasks.push_back(std::move(task));
    if (!m_wakePending) {
        m_wakePending = true;
        const std::uint64_t one = 1;
        // Under the lock: close() cannot close the descriptor meanwhile. A full counter
        // (EAGAIN) still wakes the reader.
        [[maybe_unused]] const auto written = ::write(m_fd, &one, sizeof one);
    }
    return true;
}

void MainThreadMailbox::close() {
    // Swapped-out tasks are destroyed after the lock is released, so the destructor of something
    // they captured can call post() without deadlock.
    std::deque<std::function<void()>> dropped;
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    {
        std::lock_guard lock(m_mutex);
        fd = m_fd;
        m_fd = -1;
        notifier = m_notifier;
        m_notifier = nullptr;
        dropped.swap(m_tasks);
    }
    if (notifier) {
        notifier->setEnabled(false);
        if (m_draining) {
            notifier->deleteLater();  // drain() runs inside its signal
        } else {
            delete notifier;
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
}

void MainThreadMailbox::drain() {
    {
        std::lock_guard lock(m_mutex);
        if (m_fd < 0) {
            return;
        }
        std::uint64_t count = 0;
        [[maybe_unused]] const auto got = ::read(m_fd, &count, sizeof count);
        // Cleared before the tasks run, so a post made from now on writes again.
        m_wakePending = false;
    }
    m_draining = true;
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(m_mutex);
            if (m_fd < 0 || m_tasks.empty()) {
                break;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();  // may close the mailbox (its owner going)
    }
    m_draining = false;
}
