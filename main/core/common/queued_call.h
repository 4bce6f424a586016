// SPDX-License-Identifier: MIT
#pragma once

#include <utility>

#include <QMetaObject>
#include <QObject>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

// Hands `task` from a worker thread to the thread of `context` through that thread's event queue:
// QMetaObject::invokeMethod(context, task, Qt::QueuedConnection). The task is dropped, unrun, when
// `context` is destroyed first.
//
// Under ThreadSanitizer the task also tells the sanitizer about the hand-over. Qt is not built
// with it, so the locks and reference counts of Qt's event queue are invisible, and a task's
// captures look unsynchronised between the worker that wrote them, the thread that runs them and
// the thread that drops the last reference (sometimes the worker again). The task announces a
// release once it is in place and after it ran, and an acquire before it runs and before it is
// destroyed: exactly the order Qt's queue already guarantees.
template <typename Task>
void queuedCall(QObject* context, Task task);

namespace queued_call_detail {

#if defined(__SANITIZE_THREAD__)
template <typename Task>
class Announced {
public:
    explicit Announced(Task task) : m_task(std::move(task)) { __tsan_release(this); }
    Announced(Announced&& other) : m_task(std::move(other.m_task)) { __tsan_release(this); }
    Announced(const Announced&) = delete;
    Announced& operator=(const Announced&) = delete;
    Announced& operator=(Announced&&) = delete;
    ~Announced() { __tsan_acquire(this); }

    void operator()() {
        __tsan_acquire(this);
        m_task();
        __tsan_release(this);
    }

private:
    Task m_task;
};
#endif

}  // namespace queued_call_detail

template <typename Task>
void queuedCall(QObject* context, Task task) {
#if defined(__SANITIZE_THREAD__)
    QMetaObject::invokeMethod(context, queued_call_detail::Announced<Task>(std::move(task)),
                              Qt::QueuedConnection);
#else
    QMetaObject::invokeMethod(context, std::move(task), Qt::QueuedConnection);
#endif
}
