// SPDX-License-Identifier: MIT
#include "ui/design/folder_opener.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

namespace {

// Passes requests to the file manager and shows a message when one fails. The caller's done
// callback is wrapped: the message opens first, then the callback gets the outcome. Empty paths go
// through unwrapped, so they never raise the message.
RevealOptions sayingOnFailure(QWidget* parent, const QString& folder, RevealOptions options) {
    QPointer<QWidget> owner(parent);
    RevealOptions saying = std::move(options);
    // The capture moves the caller's callback out before the assignment replaces it, so it isn't
    // lost.
    saying.done = [owner, folder, done = std::move(saying.done)](RevealOutcome outcome) {
        // A parent that has gone since (the sheet was closed) does not silence the message.
        if (outcome == RevealOutcome::failed) {
            sayNoFileManager(owner.data(), folder);
        }
        if (done) {
            done(outcome);
        }
    };
    return saying;
}

}  // namespace

void revealOrSay(QWidget* parent, const QString& path, RevealOptions options) {
    if (path.isEmpty()) {
        revealInFileManager(path, std::move(options));  // nothing to show, nothing to say
        return;
    }
    // The message names the folder holding the item: /a/b.txt gives /a.
    const QString folder = QFileInfo(path).absolutePath();
    revealInFileManager(path, sayingOnFailure(parent, folder, std::move(options)));
}

void openFolderOrSay(QWidget* parent, const QString& folder, RevealOptions options) {
    if (folder.isEmpty()) {
        openFolderInFileManager(folder, std::move(options));
        return;
    }
    // absoluteFilePath() keeps the folder itself; absolutePath() would name its parent.
    openFolderInFileManager(
        folder, sayingOnFailure(parent, QFileInfo(folder).absoluteFilePath(), std::move(options)));
}

QString noFileManagerText(const QString& folder) {
    return QStringLiteral(
               "Nothing on this computer opens folders, so Sondrelix couldn't show it. You can "
               "open the folder yourself:\n\n")
           + QDir::toNativeSeparators(folder);
}

QMessageBox* sayNoFileManager(QWidget* parent, const QString& folder) {
    auto* box =
        new QMessageBox(QMessageBox::Information, QStringLiteral("Couldn't Open the Folder"),
                        noFileManagerText(folder), QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("noFileManager"));
    // Plain text shows a folder name containing markup characters literally.
    box->setTextFormat(Qt::PlainText);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the caller's callback isn't held up. The returned pointer is
    // valid only until the box is closed.
    box->open();
    return box;
}
