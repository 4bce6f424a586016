// SPDX-License-Identifier: MIT
#include "core/share/upload_schedule.h"

#include "core/share/spectrum_share_settings.h"

// Turns a repeating timer into unforced upload checks. start() calls check() itself because the
// timer first fires after a full interval; the very coarse timer type keeps only whole-second
// accuracy.
UploadSchedule::UploadSchedule(SpectrumShareSettings& share, const ActivityLog& log, int intervalMs,
                               QObject* parent)
    : QObject(parent), m_share(share), m_log(log) {
    m_timer.setInterval(intervalMs);
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &UploadSchedule::check);
}

void UploadSchedule::start() {
    m_timer.start();
    check();
}

void UploadSchedule::stop() {
    m_timer.stop();
}

void UploadSchedule::check() {
    m_share.uploadIfDue(m_log, false);
}
