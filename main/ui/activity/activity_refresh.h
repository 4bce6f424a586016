// SPDX-License-Identifier: MIT
#pragma once

// Folds the change signals of the shared objects into one refresh per turn of the event loop: a
// sweep folded into the log emits several signals, and the screen should rebuild once.

#include "ui/design/coalesced_call.h"

class ActivityLog;
class RadioEngine;

class ActivityRefresh : public CoalescedCall {
    Q_OBJECT

public:
    // Also asks for a refresh when the appearance changes.
    ActivityRefresh(std::function<void()> refresh, QObject* parent);

    // Listens to every published change of the log and of the engine (either may be null).
    void watch(ActivityLog* log, RadioEngine* radio);
};
