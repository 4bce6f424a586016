// SPDX-License-Identifier: MIT
#include "fake_file_manager.h"

#include <cstdio>
#include <cstdlib>

#include <QStandardPaths>
#include <unistd.h>

namespace {
const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
// A connection name of its own keeps this apart from the process's shared session bus connection.
const QString kConnection = QStringLiteral("fake-file-manager");
}  // namespace

std::vector<QStringList> FakeFileManager::calls() {
    // The slots run on the service's thread while a test reads from another, so the caller gets a
    // copy made under the lock.
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void FakeFileManager::ShowItems(const QStringList& uris, const QString& startupId) {
    Q_UNUSED(startupId);
    {
        std::lock_guard lock(m_mutex);
        // Recorded before the refusal is looked at, so refused calls are listed as well.
        m_calls.push_back(uris);
    }
    if (refuses) {
        // An error reply sent here takes the place of the empty reply that Qt would send when the
        // slot returns.
        sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show that"));
    }
}

void FakeFileManager::ShowFolders(const QStringList& uris, const QString& startupId) {
    Q_UNUSED(startupId);
    {
        std::lock_guard lock(m_mutex);
        m_folderCalls.push_back(uris);
    }
    if (refuses) {
        sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show that"));
    }
}

std::vector<QStringList> FakeFileManager::folderCalls() {
    std::lock_guard lock(m_mutex);
    return m_folderCalls;
}

FakeFileManagerService::FakeFileManagerService() {
    m_thread.start();
    // Moved before it is registered, so that every D-Bus call is run by the event loop of
    // m_thread.
    m_fake->moveToThread(&m_thread);
    m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection);
    // The object goes first: a client that sees the service name can already reach the path.
    if (!m_bus.registerObject(kPath, m_fake.get(), QDBusConnection::ExportAllSlots)
        || !m_bus.registerService(kService)) {
        std::fprintf(stderr, "the fake file manager could not register on the session bus\n");
    }
}

FakeFileManagerService::~FakeFileManagerService() {
    // Teardown gives up the name and the object before the thread stops, and the fake is deleted
    // only once its thread has ended, so no slot can be running on it.
    m_bus.unregisterService(kService);
    m_bus.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(kConnection);
    m_thread.quit();
    m_thread.wait();
    m_fake.reset();
}

void runUnderPrivateBus(int argc, char** argv, const char* what) {
    // Set just before the execv below, so the re-run program stops here instead of starting
    // another bus.
    if (std::getenv("SONDRELIX_PRIVATE_BUS") != nullptr) {
        return;
    }
    const QString runner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    if (!runner.isEmpty()) {
        ::setenv("SONDRELIX_PRIVATE_BUS", "1", 1);
        std::vector<char*> args;
        // Must stay alive until execv, because args points into it.
        const QByteArray runnerPath = runner.toLocal8Bit();
        args.push_back(const_cast<char*>(runnerPath.constData()));
        args.push_back(const_cast<char*>("--"));
        for (int i = 0; i < argc; ++i) {
            // A program started as "prog --x" becomes "dbus-run-session -- prog --x".
            args.push_back(argv[i]);
        }
        args.push_back(nullptr);
        ::execv(runnerPath.constData(), args.data());
        // execv returns only on failure; control then falls through to the same ending as with no
        // runner.
        std::perror("execv dbus-run-session");
    }
    std::fprintf(stderr, "dbus-run-session not found: %s are skipped\n", what);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/sondrelix-no-bus", 1);
}
