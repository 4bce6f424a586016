// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QObject>

// Folds requests into one call at the next turn of the event loop, however many arrive in one
// turn: a burst of change signals costs one refresh. The call is queued on this object, so a
// child of the object whose work it calls takes an unserved request with it when it goes. A
// request made during the call is served at the turn after.
class CoalescedCall : public QObject {
    Q_OBJECT

public:
    CoalescedCall(std::function<void()> call, QObject* parent);

    bool isPending() const { return m_pending; }
    // Calls made so far (requests served, not requests made).
    int callCount() const { return m_count; }

    // Forgets a request not served yet: for an owner that has just done the work itself.
    void cancel() { m_pending = false; }

public Q_SLOTS:
    void request();

private:
    void run();

    std::function<void()> m_call;
    bool m_pending = false;
    int m_count = 0;
};
