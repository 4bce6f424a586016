// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QString>

// Bounds a quit that nobody stays to wait for (a logout's signal): once armed, a thread of its own
// waits; should the process still be running when the limit has passed (a disk that does not
// answer keeps a save waiting), it logs the file being written then and every store whose save
// still fails, each with why, and ends the process at once with the code of a quit. Destroying
// it disarms it, so it is made before, and destroyed after, everything the quit writes.
class QuitDeadline {
public:
    QuitDeadline() = default;
    QuitDeadline(const QuitDeadline&) = delete;
    QuitDeadline& operator=(const QuitDeadline&) = delete;
    ~QuitDeadline();

    // Starts the wait; later calls do nothing. Main thread.
    void arm(std::chrono::milliseconds limit);
    bool isArmed() const;
    // The file being written now (empty: none). Any thread.
    void saving(const QString& path);

private:
    void watch(std::chrono::steady_clock::time_point end);
    [[noreturn]] void expire();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_disarmed = false;
    QString m_saving;
    std::thread m_thread;
};
