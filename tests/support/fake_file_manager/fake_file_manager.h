// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QThread>

// The file manager's ShowItems and ShowFolders calls, recorded; it answers with an error while
// `refuses`.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    std::atomic<bool> refuses{false};

    std::vector<QStringList> calls();
    std::vector<QStringList> folderCalls();

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startupId);
    void ShowFolders(const QStringList& uris, const QString& startupId);

private:
    std::mutex m_mutex;
    std::vector<QStringList> m_calls;
    std::vector<QStringList> m_folderCalls;
};

// Serves a FakeFileManager as org.freedesktop.FileManager1 on the session bus from its own
// thread (the caller's thread may block on its own D-Bus replies) for as long as it lives.
class FakeFileManagerService {
public:
    FakeFileManagerService();
    ~FakeFileManagerService();
    FakeFileManagerService(const FakeFileManagerService&) = delete;
    FakeFileManagerService& operator=(const FakeFileManagerService&) = delete;
    FakeFileManager& fake() { return *m_fake; }

private:
    QThread m_thread;
    std::unique_ptr<FakeFileManager> m_fake = std::make_unique<FakeFileManager>();
    QDBusConnection m_bus{QString()};
};

// Re-runs this program under dbus-run-session, so the desktop's own services are never asked,
// and sets SONDRELIX_PRIVATE_BUS in the child. Returns only in the child, or when the runner is
// missing: then the session bus is pointed nowhere and `what` is reported as skipped.
void runUnderPrivateBus(int argc, char** argv, const char* what);
