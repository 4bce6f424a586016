// SPDX-License-Identifier: MIT
#pragma once

// Folds the change signals of the shared objects into one refresh per turn of the event loop: a
// sweep folded into the log emits several signals, and the screen should rebuild once.

#include <functional>

#include <QObject>

class ActivityLog;
class RadioEngine;

class ActivityRefresh : public QObject {
    Q_OBJECT

public:
    ActivityRefresh(std::function<void()> refresh, QObject* parent);

    // Listens to every published change of the log and of the engine (either may be null).
    void watch(ActivityLog* log, RadioEngine* radio);
    int refreshCount() const { return m_count; }

public Q_SLOTS:
    // Asks for a refresh at the next turn of the event loop; repeated asks fold into one.
    void schedule();

private:
    void run();

    std::function<void()> m_refresh;
    bool m_pending = false;
    int m_count = 0;
};
