// SPDX-License-Identifier: MIT
#include "ui/shell/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <unistd.h>

namespace {

// Lets a second launch hand over to the running instance with one line each way on a local socket:
// the newcomer sends this line, the server answers "ok" and runs its callback.
// askRunningInstance() has to come before serve(), which takes a name it can't listen on for an
// abandoned socket.
const QByteArray kRaise = QByteArrayLiteral("raise\n");

}  // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return folder + QStringLiteral("/sondrelix-%1.socket").arg(::getuid());
}

bool SingleInstance::askRunningInstance(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    // The limit applies to each wait separately: with 1000 ms, an instance that accepts but stays
    // silent can hold the caller for up to about three seconds.
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    socket.write(kRaise);
    socket.waitForBytesWritten(timeoutMs);
    // The answer tells that the request was taken, so this process can leave.
    const bool answered = socket.waitForReadyRead(timeoutMs) && socket.readAll().startsWith("ok");
    socket.disconnectFromServer();
    return answered;
}

bool SingleInstance::serve(std::function<void()> raise) {
    m_server = new QLocalServer(this);
    // Has to be set before listen() to take effect.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // Nobody answered on it (askRunningInstance said so), so the socket is a dead one's
        // leftover.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name)) {
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, [this, raise = std::move(raise)] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            // Without this, served sockets would pile up as children of the server.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [socket, raise] {
                if (socket->canReadLine() && socket->readLine(64) == kRaise) {
                    socket->write("ok\n");
                    // Sent before raise() runs, since opening a window could outlast the other
                    // process's wait.
                    socket->flush();
                    raise();
                }
            });
        }
    });
    return true;
}
