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

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kInterface = QStringLiteral("org.freedesktop.FileManager1");

void openFolderOf(const QFileInfo& file, const RevealOptions& options) {
    const QUrl folder = QUrl::fromLocalFile(file.absolutePath());
    const bool opened =
        options.openFolder ? options.openFolder(folder) : QDesktopServices::openUrl(folder);
    if (options.done) {
        options.done(opened ? RevealOutcome::folderOpened : RevealOutcome::failed);
    }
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
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolderOf(file, options);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ShowItems"));
    const QString uri = QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded);
    call << QStringList{uri} << QString();  // no start-up notification id
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kRevealTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [file, options = std::move(options)](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         if (w->isError()) {
                             openFolderOf(file, options);
                         } else if (options.done) {
                             options.done(RevealOutcome::shownInFileManager);
                         }
                     });
}
