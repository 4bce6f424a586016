// SPDX-License-Identifier: MIT
#include "core/library/exporter.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <pthread.h>

#include "core/common/file_name.h"
#include "core/library/clip_reader.h"
#include "core/library/m4a_encoder.h"
#include "core/library/main_thread_mailbox.h"
#include "core/platform/app_paths.h"

// Turns a recording into an M4A file, either on the calling thread through exportM4A() or on a
// worker through start(). The worker runs exportM4A() and changes no member itself: it posts
// functions to the mailbox, and these update m_running and m_progress and emit the signals.
// Cancelling goes the other way, through an atomic flag that the object and the worker share. The
// file name comes from the title, then the recording's own file name, then a fixed word, so the
// stem is not left empty.
QString Exporter::fileName(const Recording& recording) {
    QString title = recording.title;
    title.replace(QLatin1Char('/'), QLatin1Char('-'));
    QString stem = sanitizeFileName(title);
    if (stem.isEmpty()) {
        // ".m4a" alone would be a hidden file the user never finds.
        stem = sanitizeFileName(QFileInfo(recording.fileName).completeBaseName());
    }
    if (stem.isEmpty()) {
        stem = QStringLiteral("Recording");
    }
    return stem + QStringLiteral(".m4a");
}

Exporter::Result Exporter::exportM4A(const Recording& recording, const QString& folder,
                                     const std::function<void(double)>& progress,
                                     const std::atomic<bool>* cancel) {
    Result result;
    // A clip without a single sample would become an M4A without an audio stream: refuse it
    // before anything is written.
    if (const auto reader = ClipReader::open(recording.url()); reader && reader->frames() == 0) {
        result.error = QStringLiteral("The recording is empty: it holds no sound to export.");
        return result;
    }
    if (!QDir().mkpath(folder)) {
        result.error = QStringLiteral("Can't create the folder ") + folder + QLatin1Char('.');
        return result;
    }
    const QString name = fileName(recording);
    const QString target = QDir(folder).filePath(name);
    // Hidden and unique beside the target, so the rename stays on one file system.
    const QString temporary = QDir(folder).filePath(
        QLatin1Char('.') + name + QLatin1Char('.')
        + QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".part"));
    {
        QFile claim(temporary);
        // NewOnly fails when the name already exists, so this claims the temporary name by
        // creating an empty file. The inner scope closes it before the encoder gets the path.
        if (!claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            result.error = QStringLiteral("Can't write into ") + folder + QStringLiteral(": ")
                           + claim.errorString();
            return result;
        }
    }
    // The encoder is always given a flag; callers without one share this, which stays false.
    static const std::atomic<bool> kNever{false};
    const M4AEncoder::Outcome outcome =
        M4AEncoder::encode(recording.url(), temporary, progress, cancel ? *cancel : kNever);
    if (!outcome.ok()) {
        QFile::remove(temporary);
        result.cancelled = outcome.cancelled;
        result.error = outcome.error;
        return result;
    }
    // rename(2) replaces an earlier export in one step.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData())
        != 0) {
        // Saved first, because removing the temporary file may change errno.
        const int code = errno;
        QFile::remove(temporary);
        result.error = QStringLiteral("Can't save ") + name + QStringLiteral(": ")
                       + QString::fromLocal8Bit(std::strerror(code));
        return result;
    }
    result.path = target;
    return result;
}

Exporter::Exporter(QObject* parent) : QObject(parent), m_mailbox(MainThreadMailbox::create()) {}

Exporter::~Exporter() {
    // The worker may still post functions that capture this, so the mailbox is closed first. The
    // flag must be set before the join, which would otherwise wait for the whole export.
    m_mailbox->close();
    if (m_cancel) {
        m_cancel->store(true);
    }
    join();
}

void Exporter::join() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool Exporter::start(const Recording& recording, const QString& folder) {
    if (m_running) {
        return false;
    }
    // Assigning to a std::thread that is still joinable terminates the program, so the old one is
    // joined even when its work is done.
    join();  // the previous worker has reported; it is ending or has ended
    m_running = true;
    m_progress = 0.0;
    Q_EMIT progressChanged();
    // A fresh flag for each export, so an earlier cancel() does not stop the new one.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    const QString destination = folder.isEmpty() ? AppPaths::downloads() : folder;
    // The recording and folder are copied, and the shared pointers keep the flag and the mailbox
    // alive for as long as the worker uses them.
    m_thread = std::thread([this, recording, destination, cancel = m_cancel, mailbox = m_mailbox] {
        pthread_setname_np(pthread_self(), "Export");
        int lastPercent = 0;
        auto progress = [&](double fraction) {
            const int percent = static_cast<int>(std::floor(fraction * 100.0));
            // Posts only when the whole percent rises: 0.101 and 0.109 both give 10, so the second
            // is dropped.
            if (percent > lastPercent) {
                lastPercent = percent;
                mailbox->post([this, fraction] {
                    m_progress = fraction;
                    Q_EMIT progressChanged();
                });
            }
        };
        Result result = exportM4A(recording, destination, progress, cancel.get());
        mailbox->post([this, result = std::move(result)] {
            // Cleared before any signal, so a directly connected slot can already call start()
            // again.
            m_running = false;
            if (result.cancelled) {
                Q_EMIT cancelled();
            } else if (!result.ok()) {
                Q_EMIT failed(result.error);
            } else {
                m_progress = 1.0;
                Q_EMIT progressChanged();
                Q_EMIT finished(result.path);
            }
        });
    });
    return true;
}

// Only raises the flag. isRunning() stays true, and start() keeps refusing, until the worker's
// result has been delivered.
void Exporter::cancel() {
    if (m_cancel) {
        m_cancel->store(true);
    }
}
