// SPDX-License-Identifier: MIT
#pragma once
// PulseAudio servers of the test's own (header only; needs QtCore), each with a 48 kHz mono null
// sink, behind one address: a symbolic link in a folder of the test's that points at the newest
// server's socket. A test starts a second server and then kills the first: to the program that
// is a sound server that crashed and came back at once, whatever the machine's load. Point
// PULSE_SERVER at address() (and forbid autospawn) before Qt Multimedia first talks to a server:
// Qt connects once per process.

#include <cstdio>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>
#include <unistd.h>

namespace testsupport {

class PrivateSoundServer {
public:
    // `folder` holds the sockets, the servers' state and the clients' configuration.
    explicit PrivateSoundServer(const QString& folder) : m_folder(folder) {
        QDir().mkpath(m_folder + QStringLiteral("/home"));
        QFile conf(clientConfig());
        if (conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            conf.write("autospawn = no\n");
        }
    }
    ~PrivateSoundServer() {
        for (auto& server : m_servers) {
            stopProcess(*server);
        }
    }
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    static bool installed() {
        return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()
               && !QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty();
    }

    QString address() const { return QStringLiteral("unix:") + link(); }
    QString clientConfig() const { return m_folder + QStringLiteral("/client.conf"); }

    // Sets this process's sound clients on this address (and on no other server).
    void becomeTheClientsServer() const {
        qputenv("PULSE_SERVER", address().toLocal8Bit());
        qputenv("PULSE_CLIENTCONFIG", clientConfig().toLocal8Bit());
    }

    // Starts another server, waits until it answers, and gives it the address. A server started
    // before keeps serving the clients it has until killFirst().
    bool start(int timeoutMs = 20000) {
        const QString socket = m_folder + QStringLiteral("/native-%1").arg(m_servers.size());
        auto server = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_folder + QStringLiteral("/home"));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_folder);
        env.insert(QStringLiteral("PULSE_STATE_PATH"), m_folder + QStringLiteral("/home"));
        env.remove(QStringLiteral("PULSE_SERVER"));
        server->setProcessEnvironment(env);
        QStringList args{
            QStringLiteral("-n"),
            QStringLiteral("--daemonize=no"),
            QStringLiteral("--exit-idle-time=-1"),
            QStringLiteral("--disallow-exit=yes"),
            QStringLiteral("--use-pid-file=no"),
            QStringLiteral("-L"),
            QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket),
            QStringLiteral("-L"),
            QStringLiteral("module-null-sink sink_name=private_test rate=48000 "
                           "channels=1")};
        if (getuid() == 0) {
            args << QStringLiteral("--system=false");
        }
        server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server->setStandardOutputFile(QProcess::nullDevice());
        server->start(QStringLiteral("pulseaudio"), args);
        QProcess* raw = server.get();
        m_servers.push_back(std::move(server));
        if (!raw->waitForStarted(timeoutMs)) {
            return false;
        }
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired() && raw->state() == QProcess::Running) {
            if (pactl(QStringLiteral("unix:") + socket, {QStringLiteral("info")})) {
                // A new link renamed over the old one: the address is never missing.
                const QString next = link() + QStringLiteral(".next");
                QFile::remove(next);
                return QFile::link(socket, next)
                       && std::rename(qPrintable(next), qPrintable(link())) == 0;
            }
            QThread::msleep(50);
        }
        return false;
    }

    // Kills the first server still running the way a crash ends it: no goodbye to its clients.
    void killFirst() {
        for (auto& server : m_servers) {
            if (server->state() != QProcess::NotRunning) {
                stopProcess(*server);
                return;
            }
        }
    }

    // Streams now playing into the server at the address.
    int playingStreams() const {
        QByteArray out;
        if (!pactl(address(),
                   {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")},
                   &out)) {
            return -1;
        }
        const QByteArray lines = out.trimmed();
        return lines.isEmpty() ? 0 : static_cast<int>(lines.count('\n') + 1);
    }

private:
    QString link() const { return m_folder + QStringLiteral("/native"); }

    static void stopProcess(QProcess& server) {
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(10000);
        }
    }

    static bool pactl(const QString& server, const QStringList& args, QByteArray* out = nullptr) {
        QProcess p;
        p.start(QStringLiteral("pactl"), QStringList{QStringLiteral("-s"), server} + args);
        if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit
            || p.exitCode() != 0) {
            p.kill();
            p.waitForFinished(1000);
            return false;
        }
        if (out) {
            *out = p.readAllStandardOutput();
        }
        return true;
    }

    QString m_folder;
    std::vector<std::unique_ptr<QProcess>> m_servers;
};

}  // namespace testsupport
