// SPDX-License-Identifier: MIT
#include "core/platform/file_manager.h"

#include <memory>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

namespace {

// Sends a request to the desktop's file manager over D-Bus and falls back to opening a folder by
// URL. Both public functions turn their path into an encoded URI plus a fallback folder and pass
// them to askFileManager(). Whichever way is taken, the outcome goes to options.done if it is set.
const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kInterface = QStringLiteral("org.freedesktop.FileManager1");

void openFolderAt(const QString& path, const RevealOptions& options) {
    const QUrl folder = QUrl::fromLocalFile(path);
    const bool opened =
        options.openFolder ? options.openFolder(folder) : QDesktopServices::openUrl(folder);
    if (options.done) {
        options.done(opened ? RevealOutcome::folderOpened : RevealOutcome::failed);
    }
}

// Asks the file manager's `method` for `uri`; when it cannot, opens `folder` instead.
void askFileManager(const QString& method, const QString& uri, const QString& folder,
                    RevealOptions options) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Here done runs before the public function returns, not later from the event loop.
        openFolderAt(folder, options);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call << QStringList{uri} << QString();  // no start-up notification id
    // The watcher has no parent, so it lives until its own handler schedules its deletion.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kRevealTimeoutMs));
    // The folder and options are captured by value because the reply comes after this function has
    // returned.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [folder, options = std::move(options)](QDBusPendingCallWatcher* w) {
                         // Deferred, since the watcher is still emitting the signal being handled.
                         w->deleteLater();
                         // A time-out arrives here as an error too, so it also leads to the
                         // folder.
                         if (w->isError()) {
                             openFolderAt(folder, options);
                         } else if (options.done) {
                             options.done(RevealOutcome::shownInFileManager);
                         }
                     });
}

}  // namespace

void revealInFileManager(const QString& path, RevealOptions options) {
    if (path.isEmpty()) {
        if (options.done) {
            options.done(RevealOutcome::failed);
        }
        return;
    }
    const QFileInfo file(path);
    askFileManager(QStringLiteral("ShowItems"),
                   QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded),
                   file.absolutePath(), std::move(options));
}

void openFolderInFileManager(const QString& path, RevealOptions options) {
    if (path.isEmpty()) {
        if (options.done) {
            options.done(RevealOutcome::failed);
        }
        return;
    }
    // The path is itself the folder, so the request and the fallback name the same place, not its
    // parent.
    const QString folder = QFileInfo(path).absoluteFilePath();
    askFileManager(QStringLiteral("ShowFolders"),
                   QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded), folder,
                   std::move(options));
}
