// SPDX-License-Identifier: MIT
#include "ui/shell/capture_sandbox.h"

#include <cstdio>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Copies the files of `from` into `to`: the top level, plus the named subfolders whole.
void copyFolder(const QString& from, const QString& to, const QStringList& subfolders) {
    QDir().mkpath(to);
    const QDir source(from);
    // A source folder that does not exist lists nothing, which leaves the target as an empty
    // folder, as on a first run without saved data.
    for (const QFileInfo& entry : source.entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile::copy(entry.absoluteFilePath(), to + QLatin1Char('/') + entry.fileName());
    }
    for (const QString& name : subfolders) {
        const QString sub = from + QLatin1Char('/') + name;
        QDirIterator it(sub, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // The path below the subfolder is kept, so "Thumbnails/a/b.png" lands under the same
            // name in the copy.
            const QString target =
                to + QLatin1Char('/') + name + QLatin1Char('/') + QDir(sub).relativeFilePath(file);
            // QFile::copy does not create folders, so the file's parent has to exist first.
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(file, target);
        }
    }
}

void pointAt(const char* variable, const QString& path) {
    qputenv(variable, QFile::encodeName(path));
}

}  // namespace

CaptureSandbox::CaptureSandbox() = default;

// Defined here because the header only forward-declares QTemporaryDir, and unique_ptr needs the
// full type to delete it. Deleting it removes the temporary home.
CaptureSandbox::~CaptureSandbox() = default;

QString CaptureSandbox::root() const {
    return m_dir ? m_dir->path() : QString();
}

bool CaptureSandbox::enterIfCaptureRun() {
    // A second call while the sandbox is active returns false and leaves the first one in place,
    // so the copies are never copied again.
    if (!qEnvironmentVariableIsSet("SONDRELIX_DEBUG_SHOT") || m_dir) {
        return false;
    }
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath()
                                               + QStringLiteral("/sondrelix-capture-XXXXXX"));
    if (!dir->isValid()) {
        std::fputs("sondrelix: cannot make a temporary home for the capture run\n", stderr);
        return false;
    }
    // The user's own folders, as they are before the XDG variables change.
    const auto own = [](const char* variable, QStandardPaths::StandardLocation location) {
        // An empty or relative value is ignored in favour of the folder Qt reports.
        const QString value = qEnvironmentVariable(variable);
        return !value.isEmpty() && QDir::isAbsolutePath(value)
                   ? value
                   : QStandardPaths::writableLocation(location);
    };
    // The lookups must come before the redirection below: once XDG_CONFIG_HOME and XDG_DATA_HOME
    // change, Qt would answer with paths based on the temporary home.
    const QString music = own("XDG_MUSIC_DIR", QStandardPaths::MusicLocation);
    const QString pictures = own("XDG_PICTURES_DIR", QStandardPaths::PicturesLocation);
    const QString downloads = own("XDG_DOWNLOAD_DIR", QStandardPaths::DownloadLocation);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);

    const QString home = dir->path();
    copyFolder(data + QStringLiteral("/Sondrelix"), home + QStringLiteral("/data/Sondrelix"),
               {QStringLiteral("Thumbnails")});
    copyFolder(config + QStringLiteral("/Sondrelix"), home + QStringLiteral("/config/Sondrelix"),
               {});
    QFile::copy(config + QStringLiteral("/user-dirs.dirs"),
                home + QStringLiteral("/config/user-dirs.dirs"));
    if (const QString activity = qEnvironmentVariable("SONDRELIX_ACTIVITY_FILE");
        !activity.isEmpty()) {
        const QString copy = home + QStringLiteral("/activity.json");
        QFile::copy(activity, copy);
        // The variable moves to the copy, so later writes to the activity file leave the original
        // alone.
        pointAt("SONDRELIX_ACTIVITY_FILE", copy);
    }
    pointAt("XDG_DATA_HOME", home + QStringLiteral("/data"));
    pointAt("XDG_CONFIG_HOME", home + QStringLiteral("/config"));
    // The media folders are pinned to the user's real ones, which is what keeps the recordings
    // readable from inside the sandbox.
    pointAt("XDG_MUSIC_DIR", music);
    pointAt("XDG_PICTURES_DIR", pictures);
    pointAt("XDG_DOWNLOAD_DIR", downloads);
    // Until this point the local pointer owns the folder; afterwards it lives as long as this
    // object, which must therefore outlast the run.
    m_dir = std::move(dir);
    return true;
}
