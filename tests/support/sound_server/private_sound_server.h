// SPDX-License-Identifier: MIT
#pragma once
// PulseAudio servers of the test's own (QtCore), each with a 48 kHz mono null
// sink, behind one address: a symbolic link in a folder of the test's that points at the newest
// server's socket. A test starts a second server and then kills the first: to the program that
// is a sound server that crashed and came back at once, whatever the machine's load. Point
// PULSE_SERVER at address() (and forbid autospawn) before the first sound output starts.

#include <memory>
#include <vector>

#include <QProcess>
#include <QString>

namespace testsupport {

class PrivateSoundServer {
public:
    // `folder` holds the servers' state and the clients' configuration, and the sockets where
    // their paths fit (else a short folder under /tmp of the server's own does).
    explicit PrivateSoundServer(const QString& folder);
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    // Whether pulseaudio and pactl are installed.
    static bool installed();

    QString address() const;
    QString clientConfig() const;

    // Sets this process's sound clients on this address (and on no other server).
    void becomeTheClientsServer() const;

    // Starts another server, waits until it answers, and gives it the address. A server started
    // before keeps serving the clients it has until killFirst().
    bool start(int timeoutMs = 20000);

    // Kills the first server still running the way a crash ends it: no goodbye to its clients.
    void killFirst();

    // Stops the newest server (SIGSTOP) as a server that hangs: it still listens, and answers
    // nothing until resumeNewest(). Do not ask playingStreams() meanwhile.
    bool pauseNewest();
    bool resumeNewest();

    // Streams now playing into the server at the address; -1 when it does not answer.
    int playingStreams() const;

private:
    QString link() const;

    QString m_folder;
    QString m_sockets;
    bool m_ownSockets = false;
    std::vector<std::unique_ptr<QProcess>> m_servers;
};

}  // namespace testsupport
