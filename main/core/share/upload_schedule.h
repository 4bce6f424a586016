// SPDX-License-Identifier: MIT
#pragma once

// The map upload's clock: one check when started (the main window's first showing) and one every
// hour after that. Each check is SpectrumShareSettings::uploadIfDue without force, which decides
// whether a summary is due. Main thread; both objects must outlive the schedule.

#include <QObject>
#include <QTimer>

class ActivityLog;
class SpectrumShareSettings;

class UploadSchedule : public QObject {
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 3'600'000;

    UploadSchedule(SpectrumShareSettings& share, const ActivityLog& log,
                   int intervalMs = kIntervalMs, QObject* parent = nullptr);

    // Checks at once, then every interval. Starting again restarts the interval.
    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

private:
    void check();

    SpectrumShareSettings& m_share;
    const ActivityLog& m_log;
    QTimer m_timer;
};
