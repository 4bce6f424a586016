// SPDX-License-Identifier: MIT
#include "private_sound_server.h"

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Runs PulseAudio daemons as child processes and hands one fixed address from each to the next.
// start() launches a daemon on a numbered socket, polls it with pactl until it answers, then
// swings the link to it. Process entries stay in m_servers after their daemon ends, and the other
// methods pick the oldest running or the newest from that list. Destruction kills whatever still
// runs before the sockets' folder goes.
void stopProcess(QProcess& server) {
    if (server.state() != QProcess::NotRunning) {
        server.kill();
        server.waitForFinished(10000);
    }
}

// A socket's path must fit in sockaddr_un (108 bytes on Linux), the client's as well as the
// server's: a checkout in a deep folder makes the test's own folder longer than that.
bool fitsASocket(const QString& folder) {
    // The suffix takes 16 bytes, so with a 108-byte sun_path a folder of up to 91 bytes passes:
    // 107 bytes and the closing null.
    const QByteArray longest = QFile::encodeName(folder + QStringLiteral("/native-999.next"));
    return static_cast<std::size_t>(longest.size()) < sizeof(sockaddr_un{}.sun_path);
}

bool pactl(const QString& server, const QStringList& args, QByteArray* out = nullptr) {
    QProcess p;
    p.start(QStringLiteral("pactl"), QStringList{QStringLiteral("-s"), server} + args);
    // A hanging server would keep pactl waiting forever, so after 5 s it is killed and counts as
    // no answer.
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

}  // namespace

PrivateSoundServer::PrivateSoundServer(const QString& folder) : m_folder(folder) {
    QDir().mkpath(m_folder + QStringLiteral("/home"));
    if (fitsASocket(m_folder)) {
        m_sockets = m_folder;
    } else {
        // A short folder of its own under /tmp, whatever TMPDIR is.
        QByteArray name("/tmp/sx-sound-XXXXXX");
        if (mkdtemp(name.data()) != nullptr) {
            m_sockets = QFile::decodeName(name);
            m_ownSockets = true;
        } else {
            m_sockets = m_folder;
        }
    }
    QFile conf(clientConfig());
    if (conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Without this, a client that loses its server could launch one of its own and hide the
        // outage.
        conf.write("autospawn = no\n");
    }
}

PrivateSoundServer::~PrivateSoundServer() {
    // The kill signal also ends a server that pauseNewest() left stopped.
    for (auto& server : m_servers) {
        stopProcess(*server);
    }
    // Only the folder made under /tmp is removed here; m_folder stays for the caller to clean up.
    if (m_ownSockets) {
        QDir(m_sockets).removeRecursively();
    }
}

bool PrivateSoundServer::installed() {
    return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty();
}

QString PrivateSoundServer::address() const {
    return QStringLiteral("unix:") + link();
}

QString PrivateSoundServer::clientConfig() const {
    return m_folder + QStringLiteral("/client.conf");
}

QString PrivateSoundServer::link() const {
    return m_sockets + QStringLiteral("/native");
}

void PrivateSoundServer::becomeTheClientsServer() const {
    qputenv("PULSE_SERVER", address().toLocal8Bit());
    qputenv("PULSE_CLIENTCONFIG", clientConfig().toLocal8Bit());
}

bool PrivateSoundServer::start(int timeoutMs) {
    // Entries are never erased, so numbers are not reused: native-0, then native-1 even after the
    // first is killed.
    const QString socket = m_sockets + QStringLiteral("/native-%1").arg(m_servers.size());
    auto server = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_folder + QStringLiteral("/home"));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_folder);
    env.insert(QStringLiteral("PULSE_STATE_PATH"), m_folder + QStringLiteral("/home"));
    // The child inherits this process's environment, where becomeTheClientsServer() may have set
    // the variable to the shared link.
    env.remove(QStringLiteral("PULSE_SERVER"));
    server->setProcessEnvironment(env);
    // With -n no default script is loaded, so the server has just the two modules named here.
    QStringList args{
        QStringLiteral("-n"),
        QStringLiteral("--daemonize=no"),
        QStringLiteral("--exit-idle-time=-1"),
        QStringLiteral("--disallow-exit=yes"),
        QStringLiteral("--use-pid-file=no"),
        QStringLiteral("-L"),
        QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket),
        QStringLiteral("-L"),
        QStringLiteral("module-null-sink sink_name=private_test rate=48000 channels=1")};
    if (getuid() == 0) {
        args << QStringLiteral("--system=false");
    }
    server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server->setStandardOutputFile(QProcess::nullDevice());
    server->start(QStringLiteral("pulseaudio"), args);
    QProcess* raw = server.get();
    // Stored before the waits, so the destructor also ends a server whose start failed; raw stays
    // valid because only the owning pointer moves.
    m_servers.push_back(std::move(server));
    if (!raw->waitForStarted(timeoutMs)) {
        return false;
    }
    // The time allowed for answering is counted afresh after the launch, and checked only between
    // tries, so a slow last try can run past it.
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && raw->state() == QProcess::Running) {
        if (pactl(QStringLiteral("unix:") + socket, {QStringLiteral("info")})) {
            // A new link renamed over the old one: the address is never missing.
            const QString next = link() + QStringLiteral(".next");
            // Creating a link fails when the name exists, so a leftover from an interrupted swap
            // is cleared first.
            QFile::remove(next);
            return QFile::link(socket, next)
                   && std::rename(qPrintable(next), qPrintable(link())) == 0;
        }
        QThread::msleep(50);
    }
    return false;
}

void PrivateSoundServer::killFirst() {
    for (auto& server : m_servers) {
        // Ended servers are skipped, so a second call kills the next oldest.
        if (server->state() != QProcess::NotRunning) {
            stopProcess(*server);
            return;
        }
    }
}

bool PrivateSoundServer::pauseNewest() {
    return !m_servers.empty() && m_servers.back()->state() == QProcess::Running
           && ::kill(static_cast<pid_t>(m_servers.back()->processId()), SIGSTOP) == 0;
}

bool PrivateSoundServer::resumeNewest() {
    // A stopped process still counts as Running for QProcess, so this check passes after
    // pauseNewest().
    return !m_servers.empty() && m_servers.back()->state() == QProcess::Running
           && ::kill(static_cast<pid_t>(m_servers.back()->processId()), SIGCONT) == 0;
}

int PrivateSoundServer::playingStreams() const {
    QByteArray out;
    if (!pactl(address(),
               {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")},
               &out)) {
        return -1;
    }
    const QByteArray lines = out.trimmed();
    // Trimming drops the final newline, so two lines hold one newline and give 2; empty output
    // needs its own case or it would count as 1.
    return lines.isEmpty() ? 0 : static_cast<int>(lines.count('\n') + 1);
}

}  // namespace testsupport
