// SPDX-License-Identifier: MIT
#pragma once
// Finding the PulseAudio server from a test (header only; needs QtCore). The tests run with a
// fresh HOME, which hides a per-user server's address (found through ~/.config/pulse when
// XDG_RUNTIME_DIR is unset): look for the usual sockets and point PULSE_SERVER at the first
// that answers.

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <unistd.h>

namespace testsupport {

inline bool runQuietly(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (out) {
        *out = p.readAllStandardOutput();
    }
    return true;
}

inline bool findSoundServer() {
    if (runQuietly(QStringLiteral("pactl"), {QStringLiteral("info")})) {
        return true;
    }
    QStringList candidates;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        candidates << QString::fromLocal8Bit(runtime) + QStringLiteral("/pulse/native");
    }
    candidates << QStringLiteral("/run/user/%1/pulse/native").arg(getuid());
    const QDir tmp(QStringLiteral("/tmp"));
    for (const QString& dir : tmp.entryList({QStringLiteral("pulse-*")}, QDir::Dirs)) {
        candidates << tmp.filePath(dir) + QStringLiteral("/native");
    }
    candidates << QStringLiteral("/var/run/pulse/native");
    for (const QString& socket : candidates) {
        const QString server = QStringLiteral("unix:") + socket;
        if (QFileInfo::exists(socket)
            && runQuietly(QStringLiteral("pactl"),
                          {QStringLiteral("-s"), server, QStringLiteral("info")})) {
            qputenv("PULSE_SERVER", server.toLocal8Bit());
            return true;
        }
    }
    return false;
}

// Whether a sound server answers at the address the process's sound clients use.
inline bool soundServerAnswers() {
    return runQuietly(QStringLiteral("pactl"), {QStringLiteral("info")});
}

// Whether the server has the tests' 48 kHz null sink.
inline bool hasTestSink(const QByteArray& sink = QByteArrayLiteral("sondrelix_test")) {
    QByteArray sinks;
    return runQuietly(QStringLiteral("pactl"),
                      {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")},
                      &sinks)
           && sinks.contains(sink);
}

}  // namespace testsupport
