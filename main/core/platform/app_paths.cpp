// SPDX-License-Identifier: MIT
#include "core/platform/app_paths.h"

#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include "core/platform/preference_store.h"

namespace {

constexpr const char* kMigratedKey = "migratedFromTindroma";

[[noreturn]] void missingSystemFolder(const char* what) {
    std::fprintf(stderr, "Sondrelix: no %s folder for this user (is HOME set?)\n", what);
    std::abort();
}

// The user's folder of a kind: the XDG user-dirs variable when it holds an absolute path (as it
// does in a desktop session and in the tests), else what QStandardPaths reads from
// user-dirs.dirs.
QString userFolder(const char* variable, QStandardPaths::StandardLocation location) {
    const QString fromEnvironment = qEnvironmentVariable(variable);
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment)) {
        return QDir::cleanPath(fromEnvironment);
    }
    return QStandardPaths::writableLocation(location);
}

QString dataHome() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        missingSystemFolder("data");
    }
    return base;
}

}  // namespace

namespace AppPaths {

QString folder(const QString& base, const QString& name, const QString& formerName) {
    const QString fresh = base + QLatin1Char('/') + name;
    const QString former = base + QLatin1Char('/') + formerName;
    if (!QFileInfo::exists(fresh) && QFileInfo::exists(former)) {
        QDir().rename(former, fresh);  // a failed move leaves the former folder where it is
    }
    QDir().mkpath(fresh);
    return fresh;
}

QString support() {
    return folder(dataHome(), QStringLiteral("Sondrelix"), QStringLiteral("Tindroma"));
}

QString recordings() {
    const QString music = userFolder("XDG_MUSIC_DIR", QStandardPaths::MusicLocation);
    if (music.isEmpty()) {
        missingSystemFolder("music");
    }
    return folder(music, QStringLiteral("Sondrelix Recordings"),
                  QStringLiteral("Tindroma Recordings"));
}

QString thumbnails() {
    const QString path = support() + QStringLiteral("/Thumbnails");
    QDir().mkpath(path);
    return path;
}

QString pictures() {
    return userFolder("XDG_PICTURES_DIR", QStandardPaths::PicturesLocation);
}

QString downloads() {
    return userFolder("XDG_DOWNLOAD_DIR", QStandardPaths::DownloadLocation);
}

QString formerPreferenceFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Tindroma/preferences.json");
}

void migrateDefaults(PreferenceStore& store, const QString& formerPreferenceFile) {
    if (store.boolValue(kMigratedKey).value_or(false)) {
        return;
    }
    PreferenceStore::Json copied = PreferenceStore::Json::object();
    if (const auto former = PreferenceStore::readFile(formerPreferenceFile)) {
        for (auto it = former->begin(); it != former->end(); ++it) {
            if (!store.hasStoredValue(it.key())) {
                copied[it.key()] = it.value();
            }
        }
    }
    // One write: the copied values and the flag land together or not at all.
    copied[kMigratedKey] = true;
    store.setValues(copied);
}

void migrateDefaults() {
    migrateDefaults(PreferenceStore::shared(), formerPreferenceFile());
}

}  // namespace AppPaths

namespace AppInfo {

QString version() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("dev") : version;
}

}  // namespace AppInfo

namespace Recordings {

namespace {

// A link that points nowhere takes its name as much as a file does: writing through it would
// create a file wherever it points.
bool isTaken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

}  // namespace

QString stamp(const QDateTime& date) {
    return QLocale::c().toString(date.toLocalTime(), QStringLiteral("yyyy-MM-dd HH.mm.ss"));
}

QString uniqueFileName(const QString& folder, const QString& stem, const QStringList& extensions) {
    const QDir dir(folder);
    const auto isFree = [&](const QString& candidate) {
        for (const QString& extension : extensions) {
            if (isTaken(dir.filePath(candidate + extension))) {
                return false;
            }
        }
        return true;
    };
    const QString first = extensions.isEmpty() ? QString() : extensions.front();
    if (isFree(stem)) {
        return stem + first;
    }
    for (int n = 2;; ++n) {
        const QString candidate =
            stem + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
        if (isFree(candidate)) {
            return candidate + first;
        }
    }
}

std::optional<QString> createUniqueFile(const QString& folder, const QString& stem,
                                        const QStringList& extensions,
                                        const std::function<bool(const QString& path)>& create) {
    // Each clash means another writer took the name in the moment between choosing and
    // creating; a few retries cover any real race, and the bound ends a folder that lies.
    constexpr int kMaxAttempts = 100;
    const QDir dir(folder);
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        const QString name = uniqueFileName(folder, stem, extensions);
        const QString path = dir.filePath(name);
        if (create(path)) {
            return name;
        }
        if (!isTaken(path)) {
            return std::nullopt;  // not a clash: the folder is missing, full or not writable
        }
    }
    return std::nullopt;
}

}  // namespace Recordings
