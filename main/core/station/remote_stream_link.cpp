// SPDX-License-Identifier: MIT
#include "core/station/remote_stream_link.h"

#include <QMetaObject>
#include <QObject>

// Commands posted before the worker existed woke nobody, and later posts find the queue non-empty
// and send no wake-up either, so the missing one is sent here.
void StreamLink::attachWorker(QObject* worker) {
    std::lock_guard lock(m_mutex);
    m_worker = worker;
    if (m_worker && !m_commands.empty()) {
        QMetaObject::invokeMethod(m_worker, "drainCommands", Qt::QueuedConnection);
    }
}

void StreamLink::attachListener(QObject* listener) {
    std::lock_guard lock(m_mutex);
    m_listener = listener;
}

void StreamLink::postCommand(StreamCommand command) {
    // The wake-up is queued under the lock, so attachWorker(nullptr) cannot slip in between the
    // check of m_worker and its use.
    std::lock_guard lock(m_mutex);
    const bool wake = m_commands.empty();
    m_commands.push_back(std::move(command));
    // One wake-up per batch: the drain takes everything queued by then.
    if (wake && m_worker) {
        QMetaObject::invokeMethod(m_worker, "drainCommands", Qt::QueuedConnection);
    }
}

// Leaves an empty queue behind, which is what makes the next postCommand() wake the worker again.
std::deque<StreamCommand> StreamLink::takeCommands() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_commands, {});
}

void StreamLink::postEvent(StreamEvent event) {
    std::lock_guard lock(m_mutex);
    const bool wake = m_events.empty();
    m_events.push_back(std::move(event));
    if (wake && m_listener) {
        QMetaObject::invokeMethod(m_listener, "drainEvents", Qt::QueuedConnection);
    }
}

std::deque<StreamEvent> StreamLink::takeEvents() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_events, {});
}
