// SPDX-License-Identifier: MIT
#include "core/library/library.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <QFile>
#include <QFileInfo>
#include <pthread.h>

#include "core/common/atomic_file.h"
#include "core/common/store_problems.h"
#include "core/library/library_file.h"
#include "core/library/library_writer.h"
#include "core/library/main_thread_mailbox.h"
#include "core/library/recording_recovery.h"
#include "core/library/thumbnail_queue.h"
#include "core/library/thumbnailer.h"
#include "core/platform/app_paths.h"

Library::Library(QObject* parent) : Library(LibraryFile::defaultPath(), true, parent) {
    recoverRecordings();
}

Library::Library(const QString& path, bool drawThumbnails, QObject* parent)
    : QObject(parent),
      m_path(path),
      m_drawThumbnails(drawThumbnails),
      m_opened(QDateTime::currentDateTimeUtc()),
      m_writer(std::make_unique<LibraryWriter>(path)),
      m_mailbox(MainThreadMailbox::create()) {
    load();
    startCheck();
    m_retry = SaveRetry::shared().add(StoreProblems::Store::library, [this](bool wait) {
        save();
        if (wait) {
            flush();
        }
    });
}

Library::~Library() {
    m_mailbox->close();
    // Pictures still being drawn would race the program's teardown (the image writers are
    // global state); a few seconds at most, for a file on a mount that no longer answers.
    ThumbnailQueue::shared().waitFor(m_mailbox.get(), std::chrono::seconds(5));
    m_writer.reset();  // writes the last snapshot
}

void Library::load() {
    QString error;
    const std::optional<QByteArray> bytes = readWholeFile(m_path, &error);
    if (!bytes && error.isEmpty()) {
        return;  // no library yet
    }
    LibraryFile::Decoded decoded = bytes ? LibraryFile::decode(*bytes) : LibraryFile::Decoded{};
    m_items = std::move(decoded.items);
    m_keptAtLoad = static_cast<qsizetype>(m_items.size());
    m_lostAtLoad = decoded.lost;
    if (bytes && decoded.whole) {
        return;
    }
    // Part or all of the file could not be read. It goes aside as it is, and what was read is
    // written back at once, so the next start finds those entries with their notes and stars.
    m_readInPart = true;
    m_unreadable = true;
    m_unreadError = bytes ? QString() : error;
    if (setAsideUnreadable() && !m_items.empty()) {
        m_writer->submit(m_items);
    }
}

bool Library::setAsideUnreadable() {
    const std::optional<QString> aside = setAsideDamaged(m_path);
    if (!aside) {
        return false;
    }
    m_setAsidePath = *aside;
    m_unreadable = false;
    if (m_unreadError.isEmpty()) {
        StoreProblems::shared().setAside(
            StoreProblems::Store::library, *aside,
            {
                {StoreProblems::Records::recordings, m_keptAtLoad, m_keptAtLoad + m_lostAtLoad}
        });
    } else {
        StoreProblems::shared().unreadable(StoreProblems::Store::library, *aside, m_unreadError);
    }
    return true;
}

void Library::save() {
    if (m_unreadable && !setAsideUnreadable()) {
        // Replacing it would lose it: the changes stay in memory, and the next change tries again.
        StoreProblems::shared().saveFailed(
            StoreProblems::Store::library, m_path,
            QStringLiteral("the library file that could not be read could not be moved aside"));
        return;
    }
    m_writer->submit(m_items);
}

void Library::flush() {
    m_writer->flush();
}

void Library::setSelection(std::optional<QUuid> id) {
    m_selection = id;
    Q_EMIT selectionChanged();
}

std::int64_t Library::totalBytes() const {
    std::int64_t total = 0;
    for (const Recording& r : m_items) {
        total += r.bytes;
    }
    return total;
}

void Library::add(const Recording& recording) {
    m_items.insert(m_items.begin(), recording);
    m_missing.remove(recording.id);
    Q_EMIT itemsChanged();
    save();
    drawThumbnail(recording);
}

bool Library::addDurably(const Recording& recording) {
    add(recording);
    // A disk that answers writes the small file in tens of milliseconds, and then a kill right
    // after lists the recording as stopped. One that sleeps or a mount that hangs may take
    // seconds or never answer: the window is not held for it. The write goes on, and until it
    // lands a kill leaves the recording to the next start's scan, which lists it from its file.
    constexpr std::chrono::milliseconds kDurableWait{250};
    return m_writer->flushFor(kDurableWait);
}

void Library::update(const Recording& recording) {
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [&](const Recording& r) { return r.id == recording.id; });
    if (it == m_items.end()) {
        return;
    }
    *it = recording;
    Q_EMIT itemsChanged();
    save();
}

void Library::remove(const Recording& recording) {
    QFile::remove(recording.thumbnailURL());
    if (!recording.isExternal()) {
        const QString file = recording.url();
        QFile::moveToTrash(file);
        const QFileInfo info(file);
        const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName();
        for (const char* companion : {".json", ".sigmf-meta"}) {
            const QString path = stem + QLatin1String(companion);
            if (QFileInfo::exists(path)) {
                QFile::moveToTrash(path);
            }
        }
    }
    std::erase_if(m_items, [&](const Recording& r) { return r.id == recording.id; });
    if (m_missing.remove(recording.id)) {
        Q_EMIT missingChanged();
    }
    Q_EMIT itemsChanged();
    if (m_selection == recording.id) {
        setSelection(std::nullopt);
    }
    save();
}

void Library::drawThumbnail(const Recording& recording) {
    if (!m_drawThumbnails) {
        return;
    }
    const QUuid id = recording.id;
    ThumbnailQueue::shared().enqueue(recording, m_mailbox,
                                     [this, id] { Q_EMIT thumbnailChanged(id); });
}

void Library::checkFiles() {
    if (m_checkRunning) {
        m_checkAgain = true;
        return;
    }
    startCheck();
}

void Library::startCheck() {
    if (m_items.empty()) {
        return;
    }
    m_checkRunning = true;
    std::vector<Recording> snapshot = m_items;
    // A thread of its own, not the pool: a stat() on a dead mount may never return, and it must
    // not hold up thumbnails or the application's exit.
    std::thread([snapshot = std::move(snapshot), mailbox = m_mailbox, this]() mutable {
        pthread_setname_np(pthread_self(), "Library check");
        QSet<QUuid> checked;
        QSet<QUuid> missing;
        for (const Recording& r : snapshot) {
            checked.insert(r.id);
            if (!QFileInfo::exists(r.url())) {
                missing.insert(r.id);
            }
        }
        snapshot.clear();
        mailbox->post([this, checked = std::move(checked), missing = std::move(missing)] {
            applyCheck(checked, missing);
        });
    }).detach();
}

void Library::applyCheck(const QSet<QUuid>& checked, const QSet<QUuid>& missing) {
    m_checkRunning = false;
    QSet<QUuid> next = m_missing;
    for (const QUuid& id : checked) {
        next.remove(id);
    }
    for (const Recording& r : m_items) {
        if (missing.contains(r.id)) {
            next.insert(r.id);
        }
    }
    if (next != m_missing) {
        m_missing = std::move(next);
        Q_EMIT missingChanged();
    }
    if (m_checkAgain) {
        m_checkAgain = false;
        startCheck();
    }
}

void Library::recoverRecordings(const QString& folder) {
    std::vector<Recording> snapshot = m_items;
    // A thread of its own, like the file check: the folder may sit on a mount that never
    // answers.
    std::thread([snapshot = std::move(snapshot), folder, opened = m_opened, mailbox = m_mailbox,
                 this]() mutable {
        pthread_setname_np(pthread_self(), "Library recover");
        const QString where = folder.isEmpty() ? AppPaths::recordings() : folder;
        QSet<QString> listed;
        for (const Recording& r : snapshot) {
            listed.insert(r.url());
        }
        snapshot.clear();
        RecordingRecovery::Outcome outcome = RecordingRecovery::scan(where, listed, opened);
        Thumbnailer::removeLeftovers(QString(), opened);
        mailbox->post([this, recovered = std::move(outcome.recovered)]() mutable {
            applyRecovery(std::move(recovered));
        });
    }).detach();
}

void Library::applyRecovery(std::vector<Recording> recovered) {
    std::vector<Recording> added;
    for (Recording& r : recovered) {
        // An entry made for the file while the scan ran wins.
        const bool listed = std::any_of(m_items.begin(), m_items.end(), [&](const Recording& e) {
            return !e.isExternal() && e.fileName == r.fileName;
        });
        if (listed) {
            continue;
        }
        if (m_readInPart) {
            // Most likely an entry of the part of the file that could not be read, not a
            // recording cut off by a crash.
            r.notes = QString::fromLatin1(RecordingRecovery::kRelistedNote);
        }
        // Among the others by its start, newest first.
        const auto at = std::find_if(m_items.begin(), m_items.end(),
                                     [&](const Recording& e) { return e.started < r.started; });
        m_items.insert(at, r);
        added.push_back(std::move(r));
    }
    if (!added.empty()) {
        Q_EMIT itemsChanged();
        save();
        for (const Recording& r : added) {
            drawThumbnail(r);
        }
    }
    Q_EMIT recoveryFinished(static_cast<int>(added.size()));
}
