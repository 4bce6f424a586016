// SPDX-License-Identifier: MIT
#include "ui/design/coalesced_call.h"

CoalescedCall::CoalescedCall(std::function<void()> call, QObject* parent)
    : QObject(parent), m_call(std::move(call)) {}

void CoalescedCall::request() {
    if (m_pending) {
        return;
    }
    m_pending = true;
    QMetaObject::invokeMethod(this, &CoalescedCall::run, Qt::QueuedConnection);
}

void CoalescedCall::run() {
    // Cancelled, or served already by a run queued before a cancel and a new request.
    if (!m_pending) {
        return;
    }
    m_pending = false;
    ++m_count;
    m_call();
}
