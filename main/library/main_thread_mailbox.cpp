// SPDX-License-Identifier: MIT
#include "library/main_thread_mailbox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

// Carries tasks from other threads to the thread where the mailbox was created: post() queues a
// task and sends the waker an event, whose handler calls drain(). m_mutex guards the queue, the
// waker pointer and m_wakePending. m_draining is read without it, so close() and drain() must
// share a thread.
class MainThreadMailbox::Waker : public QObject {
public:
    explicit Waker(std::weak_ptr<MainThreadMailbox> box) : m_box(std::move(box)) {}

    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            if (const auto box = m_box.lock()) {
                box->drain();
            }
            return true;
        }
        return QObject::event(e);
    }

private:
    std::weak_ptr<MainThreadMailbox> m_box;
};

std::shared_ptr<MainThreadMailbox> MainThreadMailbox::create() {
    std::shared_ptr<MainThreadMailbox> box(new MainThreadMailbox());
    // Made after the shared pointer exists, since the waker keeps a weak reference to it.
    box->m_waker = new Waker(box);
    return box;
}

MainThreadMailbox::MainThreadMailbox() = default;

MainThreadMailbox::~MainThreadMailbox() {
    close();
}

bool MainThreadMailbox::post(std::function<void()> task) {
    std::lock_guard lock(m_mutex);
    if (!m_waker) {
        return false;
    }
    m_tasks.push_back(std::move(task));
    // One event serves many tasks: three posts before a drain send one.
    if (!m_wakePending) {
        m_wakePending = true;
        // Under the lock: close() cannot delete the waker meanwhile.
        QCoreApplication::postEvent(m_waker, new QEvent(QEvent::User));
    }
    return true;
}

void MainThreadMailbox::close() {
    std::deque<std::function<void()>> dropped;
    QObject* waker = nullptr;
    {
        std::lock_guard lock(m_mutex);
        waker = m_waker;
        m_waker = nullptr;
        // The dropped tasks are destroyed after the lock is released, so their destructors may
        // call post().
        dropped.swap(m_tasks);
    }
    if (m_draining && waker) {
        waker->deleteLater();  // drain() runs inside its event handler
    } else {
        delete waker;  // its pending wake-up goes with it
    }
}

void MainThreadMailbox::drain() {
    m_draining = true;
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(m_mutex);
            // Checked and cleared under one lock, so a later post() sends a fresh event.
            if (!m_waker || m_tasks.empty()) {
                m_wakePending = false;
                m_draining = false;
                return;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();  // may close the mailbox (its owner going)
    }
}
