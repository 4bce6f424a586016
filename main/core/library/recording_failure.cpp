// SPDX-License-Identifier: MIT
#include "core/library/recording_failure.h"

#include <cerrno>

#include <QDir>
#include <QtGlobal>
#include <unistd.h>

// Turns a failed recording into the sentences a person reads, and supplies the write loop that
// reports such failures as system error numbers. The text is built in order: a reason picked by
// error number, then what became of the recording, then advice if there is any. The two functions
// share no state.
QString recordingStoppedText(const RecordingFailure& failure) {
    const QString folder = QDir::toNativeSeparators(failure.folder);
    QString why;
    QString advice;
    switch (failure.error) {
        case ENOSPC:
            why = QStringLiteral("The disk holding %1 is full.").arg(folder);
            advice = QStringLiteral("Free some space there to record again.");
            break;
        case EDQUOT:
            why = QStringLiteral("Your share of the disk holding %1 is used up.").arg(folder);
            advice = QStringLiteral("Free some space there to record again.");
            break;
        case EFBIG:
            // Not a full disk: the file system (FAT, for one) or a limit on this process caps
            // the size of one file.
            why = QStringLiteral(
                      "The recording reached the largest file the disk holding %1 can "
                      "store.")
                      .arg(folder);
            break;
        case EIO:
            why =
                QStringLiteral("The disk holding %1 reported an error while writing.").arg(folder);
            advice = QStringLiteral("Check the disk before recording there again.");
            break;
        case EROFS:
            why = QStringLiteral("The disk holding %1 is read-only.").arg(folder);
            break;
        case EACCES:
        case EPERM:
            why = QStringLiteral("Sondrelix may not write in %1.").arg(folder);
            break;
        default:
            // Both values go into one arg() call, so a folder name that itself contains "%2" is
            // not taken for the second placeholder, as it would be with chained calls.
            why = QStringLiteral("Sondrelix couldn't write in %1 (%2).")
                      .arg(folder, qt_error_string(failure.error));
            break;
    }
    QString text =
        why + QLatin1Char(' ')
        + (failure.kept ? QStringLiteral("What was recorded until then is in Recordings.")
                        : QStringLiteral("Nothing was recorded."));
    // Advice stays empty for EFBIG, EROFS, EACCES, EPERM and the default case; the check keeps
    // those texts from ending in a stray space.
    if (!advice.isEmpty()) {
        text += QLatin1Char(' ') + advice;
    }
    return text;
}

// The running count doubles as the offset of the next write: if 1000 of 4096 bytes are taken, the
// next call asks for 3096 from byte 1000. A size of 0 returns at once with no error.
WriteResult writeFully(int fd, const void* data, std::size_t size) {
    WriteResult result;
    const auto* bytes = static_cast<const char*>(data);
    while (result.written < size) {
        const ssize_t n = ::write(fd, bytes + result.written, size - result.written);
        if (n > 0) {
            result.written += static_cast<std::size_t>(n);
            continue;
        }
        // An interrupted call took no bytes, so the same range is tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A regular file never takes nothing without saying why; count it as a fault.
        result.error = n < 0 ? errno : EIO;
        break;
    }
    return result;
}
