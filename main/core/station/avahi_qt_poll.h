// SPDX-License-Identifier: MIT
#pragma once

#include <avahi-common/watch.h>

// Avahi's poll abstraction on the Qt event loop of the thread that makes it: file descriptor
// watches become QSocketNotifiers, timeouts single-shot QTimers. Avahi may free a watch or a
// timeout from inside its own callback; nothing here touches it afterwards.
class AvahiQtPoll {
public:
    AvahiQtPoll();
    AvahiQtPoll(const AvahiQtPoll&) = delete;
    AvahiQtPoll& operator=(const AvahiQtPoll&) = delete;

    const AvahiPoll* api() const { return &m_api; }

private:
    AvahiPoll m_api{};
};
