// SPDX-License-Identifier: MIT
#pragma once
// The longest time the main thread's event loop went without running a timer, while a test waits
// for something else: a call that waits for a sound server on the main thread shows as a gap of
// seconds. Only while the test turns the loop (a wait that processes events).

#include <algorithm>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace testsupport {

class MainThreadGaps {
public:
    // A bound for longestMs() that a loaded machine keeps and a blocking call does not: a call
    // that waits for a hanging sound server holds the thread 5 to 6 s, while a busy machine
    // delays a 10 ms timer by tens of milliseconds (17 to 44 ms seen at a load of 30).
    static constexpr qint64 kBoundMs = 500;

    MainThreadGaps() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longestMs = std::max(m_longestMs, m_sinceTick.restart());
            ++m_ticks;
        });
        m_sinceTick.start();
        m_timer.start();
    }

    // Ends the watch, counting the time since the last tick as a gap too.
    void stop() {
        if (m_timer.isActive()) {
            m_timer.stop();
            m_longestMs = std::max(m_longestMs, m_sinceTick.elapsed());
        }
    }

    qint64 longestMs() const { return m_longestMs; }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longestMs = 0;
    int m_ticks = 0;
};

}  // namespace testsupport
