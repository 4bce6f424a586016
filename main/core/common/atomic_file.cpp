// SPDX-License-Identifier: MIT
#include "core/common/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <map>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcStoreFiles, "sondrelix.stores")

std::atomic<int> g_failuresToInject{0};
// Called by syncFolder only after an fsync that succeeded.
std::atomic<AtomicFileTesting::FolderSyncObserver> g_folderSyncObserver{nullptr};

// A temporary file is "<target name>" + kTempMark + kTempRandom letters or digits. The mark keeps
// it apart from anything a person would name a copy ("settings.json.backup").
const QLatin1String kTempMark(".saving-");
// temporaryTarget counts back from the end of a name by this length, so after a change it no
// longer recognises leftovers with the old length.
constexpr int kTempRandom = 6;
constexpr char kTempAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

QString randomSuffix() {
    QString suffix;
    suffix.reserve(kTempRandom);
    for (int i = 0; i < kTempRandom; ++i) {
        // sizeof counts the terminating zero; less one leaves 62 characters, and bounded picks an
        // index from 0 to 61.
        const auto pick = QRandomGenerator::global()->bounded(int(sizeof(kTempAlphabet) - 1));
        suffix.append(QLatin1Char(kTempAlphabet[pick]));
    }
    return suffix;
}

// The empty store name is refused first: temporaryTarget answers an empty string for an ordinary
// file, and the two would compare equal.
bool isTemporaryOf(const QString& entry, const QString& storeName) {
    return !storeName.isEmpty() && temporaryTarget(entry) == storeName;
}

// Removes one leftover temporary file, saying so in the log.
bool removeStale(const QString& path) {
    if (!QFile::remove(path)) {
        return false;
    }
    qCInfo(lcStoreFiles).noquote() << "removed" << path << "- left by a save that never finished";
    return true;
}

// write may take fewer bytes than asked, so the loop advances by what was taken until nothing is
// left. err is set only on failure.
bool writeAll(int fd, const char* data, qsizetype size, int& err) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            err = errno;
            return false;
        }
        // No progress and no errno: without this exit the loop could spin forever.
        if (n == 0) {
            err = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Leaves errno as the last call set it, so callers must read it before making another call.
int retryOnInterrupt(int (*call)(int), int fd) {
    int rc = 0;
    do {
        rc = call(fd);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// Makes a rename in `folder` survive a power cut. A file system that cannot sync a folder says
// EINVAL; the rename is then as durable as it makes it, which is all there is to have.
bool syncFolder(const QString& folder, int& err) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return false;
    }
    const int rc = retryOnInterrupt(::fsync, fd);
    // Saved before close, which can overwrite errno.
    err = rc == 0 ? 0 : errno;
    ::close(fd);
    if (const auto observer = g_folderSyncObserver.load(); observer && rc == 0) {
        observer(folder);
    }
    return rc == 0 || err == EINVAL;
}

// Takes one failure from the counter, if there is one. A failed exchange reloads pending, so when
// two threads race for a count of 1, one gets it and the other sees 0 and returns false.
bool takeInjectedFailure() {
    int pending = g_failuresToInject.load();
    while (pending > 0 && !g_failuresToInject.compare_exchange_weak(pending, pending - 1)) {
    }
    return pending > 0;
}

}  // namespace

// Gives the name a temporary file was made for, or an empty string if the name does not have that
// form. "settings.json.saving-Ab3xY9" has 27 characters; less 6 random and 8 for the mark leaves
// 13, which is "settings.json".
QString temporaryTarget(const QString& fileName) {
    const qsizetype nameLength = fileName.size() - kTempRandom - kTempMark.size();
    if (nameLength <= 0 || QStringView(fileName).mid(nameLength, kTempMark.size()) != kTempMark) {
        return QString();
    }
    for (qsizetype i = nameLength + kTempMark.size(); i < fileName.size(); ++i) {
        const char16_t c = fileName.at(i).unicode();
        const bool letterOrDigit =
            (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (!letterOrDigit) {
            return QString();
        }
    }
    return fileName.left(nameLength);
}

namespace AtomicFileTesting {
// Sets the count rather than adding to it, so 0 cancels failures still pending.
void failNextWrites(int count) {
    g_failuresToInject.store(count);
}
void setFolderSyncObserver(FolderSyncObserver observer) {
    g_folderSyncObserver.store(observer);
}
}  // namespace AtomicFileTesting

// Writes a temporary file, syncs it and renames it over the target, so a reader finds the old
// content or the new, not a mixture. On false the target is unchanged, except when only the folder
// sync failed: the new content is then already in place. error is written only on failure.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    const auto fail = [error](const QString& reason) {
        if (error) {
            *error = reason;
        }
        return false;
    };
    // Through a symbolic link, as an editor saves: the link stays and its target is replaced.
    QString target = path;
    // A link whose target is missing has no canonical path; path is then kept, and the rename
    // replaces the link itself.
    if (const QFileInfo info(path); info.isSymLink() && !info.canonicalFilePath().isEmpty()) {
        target = info.canonicalFilePath();
    }
    const QByteArray targetName = QFile::encodeName(target);
    struct stat existing {};
    constexpr mode_t kOwnerReadWrite = S_IRUSR | S_IWUSR;
    // A mode that shuts out the owner is not copied: every later start would read nothing.
    const bool keepMode = ::stat(targetName.constData(), &existing) == 0
                          && S_ISREG(existing.st_mode)
                          && (existing.st_mode & kOwnerReadWrite) == kOwnerReadWrite;

    QByteArray tempName;
    int fd = -1;
    // O_EXCL refuses a name already taken, and only that refusal earns another suffix; other
    // errors, such as a missing folder, fail at once.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // Beside the target, because rename cannot cross file systems.
        tempName = QFile::encodeName(target + kTempMark + randomSuffix());
        // Replacing a file: private until it has that file's permissions. A new file, or one
        // whose mode shut out its owner, gets the usual ones (the umask applies).
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    keepMode ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) {
            return fail(qt_error_string(errno));
        }
    }
    if (fd < 0) {
        return fail(qt_error_string(EEXIST));
    }
    int err = 0;
    bool ok = true;
    // Unlike the mode given to open, this one is not cut by the umask. The mask drops the file
    // type bits that stat also reports.
    if (keepMode && ::fchmod(fd, existing.st_mode & 07777) != 0) {
        err = errno;
        ok = false;
    }
    ok = ok && writeAll(fd, bytes.constData(), bytes.size(), err);
    // The data must reach the disk before the rename, or a power cut could leave the target's name
    // on an incomplete file.
    if (ok && retryOnInterrupt(::fdatasync, fd) != 0) {
        err = errno;
        ok = false;
    }
    // Closes in every case, but an earlier error stays the one reported.
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    // Comes after a complete write and before the rename, so the target keeps its old content, as
    // in a real failure.
    if (ok && takeInjectedFailure()) {
        ::unlink(tempName.constData());
        return fail(QStringLiteral("Injected write failure"));
    }
    // After an earlier failure the rename is not tried and err already holds the cause. Otherwise
    // errno is saved before unlink can change it.
    if (!ok || ::rename(tempName.constData(), targetName.constData()) != 0) {
        if (ok) {
            err = errno;
        }
        ::unlink(tempName.constData());
        return fail(qt_error_string(err));
    }
    const QString folder = QFileInfo(target).absolutePath();
    if (!syncFolder(folder, err)) {
        return fail(QStringLiteral("The file was replaced, but its folder could not be synced: ")
                    + qt_error_string(err));
    }
    return true;
}

// Groups the stores by folder, so each folder is listed once. No age is checked: the temporary
// file of a save still running would be removed too, so call this before saves to these stores
// begin.
QStringList removeStaleTemporaryFiles(const QStringList& storePaths) {
    std::map<QString, QStringList> namesByFolder;
    for (const QString& path : storePaths) {
        const QFileInfo info(path);
        namesByFolder[info.absolutePath()].append(info.fileName());
    }
    QStringList removed;
    for (const auto& [folder, names] : namesByFolder) {
        const QStringList entries =
            QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::NoSort);
        for (const QString& entry : entries) {
            for (const QString& name : names) {
                if (!isTemporaryOf(entry, name)) {
                    continue;
                }
                const QString stale = folder + QLatin1Char('/') + entry;
                if (removeStale(stale)) {
                    removed.append(stale);
                }
                // One match settles the entry; a store listed twice would otherwise try the
                // removal again.
                break;
            }
        }
    }
    return removed;
}

// For folders whose store names are not known beforehand. isOurs receives the target's name, not
// the temporary one. Files modified at or after the cutoff stay, which spares saves begun since
// then.
QStringList removeStaleTemporaryFiles(const QString& folder,
                                      const std::function<bool(const QString& name)>& isOurs,
                                      const QDateTime& before) {
    QStringList removed;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        const QString target = temporaryTarget(entry.fileName());
        if (target.isEmpty() || entry.lastModified() >= before || !isOurs(target)) {
            continue;
        }
        if (removeStale(entry.filePath())) {
            removed.append(entry.filePath());
        }
    }
    return removed;
}

// A missing file gives nullopt with an empty error, an unreadable one nullopt with a reason, and
// an empty file an empty array, so callers can tell the three apart.
std::optional<QByteArray> readWholeFile(const QString& path, QString* error) {
    if (error) {
        error->clear();
    }
    QFile file(path);
    const auto unreadable = [&]() -> std::optional<QByteArray> {
        const QFileInfo info(path);
        if (error && info.exists()) {
            *error = info.isDir() ? qt_error_string(EISDIR) : file.errorString();
        }
        return std::nullopt;
    };
    if (!file.open(QIODevice::ReadOnly)) {
        return unreadable();
    }
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so without this check a partial read would
    // pass for the whole file.
    if (file.error() != QFileDevice::NoError) {
        return unreadable();
    }
    return bytes;
}

// Renames the file to the first free name and returns it: "a.json" becomes "a.json.damaged", or
// "a.json.damaged-2" if that exists. Returns nullopt if there is no file, the rename fails or all
// 1000 names are taken.
std::optional<QString> setAsideDamaged(const QString& path) {
    if (!QFileInfo::exists(path)) {
        return std::nullopt;
    }
    // Bounded so that a folder that refuses every rename cannot keep this looping.
    constexpr int kMaxCopies = 1000;
    for (int n = 1; n <= kMaxCopies; ++n) {
        QString aside = path + QStringLiteral(".damaged");
        if (n > 1) {
            aside += QLatin1Char('-') + QString::number(n);
        }
        if (QFileInfo::exists(aside)) {
            continue;
        }
        // QFile::rename never replaces an existing file.
        return QFile::rename(path, aside) ? std::optional<QString>(aside) : std::nullopt;
    }
    return std::nullopt;
}
