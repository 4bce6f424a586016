// SPDX-License-Identifier: MIT
#pragma once

// Crash logs that the operating system writes for this program, added to a collected report.
// Linux keeps no such per-program logs in a folder of the user's (core dumps go to systemd's
// journal, if anywhere, and hold the whole memory of the process), so the default source is
// empty; the interface keeps the place for platforms that have one.

#include <optional>

#include <QDateTime>
#include <QString>

class SystemCrashLogs {
public:
    struct Log {
        QString fileName;
        QString text;
    };

    virtual ~SystemCrashLogs() = default;

    // The newest log written strictly after `lastSeen`, or none.
    virtual std::optional<Log> newestAfter(const QDateTime& lastSeen) const = 0;
};

class NoSystemCrashLogs : public SystemCrashLogs {
public:
    std::optional<Log> newestAfter(const QDateTime&) const override { return std::nullopt; }
};
