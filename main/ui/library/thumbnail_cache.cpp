// SPDX-License-Identifier: MIT
#include "ui/library/thumbnail_cache.h"

#include <QFileInfo>
#include <QImageReader>

#include "core/common/queued_call.h"
#include "core/library/recording.h"

// Decodes recording pictures on one worker thread and keeps a limited number of them by recent
// use. A call to image() marks the entry as used and, when it is new or stale, queues a job; run()
// decodes the file and posts deliver(), which stores the result and emits changed so that the
// picture can be asked for again. The entries and the use list are touched only outside the
// worker, without a lock; the mutex guards the job queue, m_busy and m_stop.
ThumbnailCache::ThumbnailCache(const QString& folder, QSize pixels, int capacity, QObject* parent)
    : QObject(parent), m_folder(folder), m_pixels(pixels), m_capacity(std::max(1, capacity)) {
    m_worker = std::thread([this] { run(); });
}

ThumbnailCache::~ThumbnailCache() {
    {
        // Set under the lock, so the worker cannot miss it between testing its condition and
        // falling asleep. Dropping the queue leaves join() at most one decode to wait for.
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_worker.join();
}

QString ThumbnailCache::pathFor(const QUuid& id) const {
    return m_folder + QLatin1Char('/') + canonicalUuidText(id) + QStringLiteral(".png");
}

QImage ThumbnailCache::image(const QUuid& id) {
    Entry& entry = m_entries[id];
    touch(entry, id);
    // An absent entry is not queued again until invalidate(), so a missing file is not read at
    // every paint.
    if (entry.state == State::unknown || entry.stale) {
        request(id, entry);
    }
    trim();
    return entry.image;
}

ThumbnailCache::State ThumbnailCache::state(const QUuid& id) const {
    const auto it = m_entries.constFind(id);
    return it == m_entries.constEnd() ? State::unknown : it->state;
}

void ThumbnailCache::invalidate(const QUuid& id) {
    auto it = m_entries.find(id);
    if (it == m_entries.end()) {
        return;
    }
    it->stale = true;
    // A decode under way may have read the old file: the state stays loading, and deliver() sees
    // the stale flag and queues another.
    if (it->state != State::loading) {
        it->state = it->image.isNull() ? State::unknown : State::ready;
    }
    Q_EMIT changed(id);
}

void ThumbnailCache::waitIdle() {
    std::unique_lock lock(m_mutex);
    // m_busy covers the job already taken off the queue. The result may still be waiting for
    // deliver() when this returns.
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void ThumbnailCache::request(const QUuid& id, Entry& entry) {
    if (entry.state == State::loading) {
        return;
    }
    entry.state = State::loading;
    entry.stale = false;
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_front(Job{id, pathFor(id)});
    }
    m_wake.notify_one();
}

void ThumbnailCache::deliver(const QUuid& id, const QImage& image, const QDateTime& modified) {
    auto it = m_entries.find(id);
    if (it == m_entries.end()) {
        return;  // trimmed meanwhile
    }
    // A failed decode keeps the former picture, and the entry then counts as ready.
    if (!image.isNull()) {
        it->image = image;
        it->modified = modified;
    }
    const bool stillStale = it->stale;
    // Must leave loading before request(), which returns early in that state.
    it->state = it->image.isNull() ? State::absent : State::ready;
    if (stillStale) {
        request(id, *it);
    }
    Q_EMIT changed(id);
}

void ThumbnailCache::touch(Entry& entry, const QUuid& id) {
    if (entry.listed) {
        // Splicing moves the node without invalidating the iterator stored in the entry.
        m_uses.splice(m_uses.begin(), m_uses, entry.use);
    } else {
        m_uses.push_front(id);
        entry.use = m_uses.begin();
        entry.listed = true;
    }
}

void ThumbnailCache::trim() {
    // The capacity is at least 1, so the entry just moved to the front is not dropped.
    while (static_cast<int>(m_uses.size()) > m_capacity) {
        const QUuid oldest = m_uses.back();
        m_uses.pop_back();
        m_entries.remove(oldest);
    }
}

void ThumbnailCache::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        if (m_stop) {
            return;
        }
        const Job job = m_jobs.front();
        m_jobs.pop_front();
        m_busy = true;
        // Decoding runs unlocked, so queuing a job does not wait for the disk.
        lock.unlock();

        const QFileInfo info(job.path);
        QImage image;
        if (info.exists()) {
            QImageReader reader(job.path, "png");
            reader.setScaledSize(m_pixels);
            image = reader.read();
            if (!image.isNull()) {
                image = image.convertToFormat(QImage::Format_RGB32);
            }
        }
        const QDateTime modified = info.lastModified();
        queuedCall(this, [this, id = job.id, image, modified] { deliver(id, image, modified); });

        lock.lock();
        m_busy = false;
        if (m_jobs.empty()) {
            m_idle.notify_all();
        }
    }
}
