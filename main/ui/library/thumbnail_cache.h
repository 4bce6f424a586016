// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUuid>

// Thumbnail pictures decoded and scaled off the main thread, kept by file path with the file's
// modification time. Painting asks with image(): a picture in the cache comes back at once;
// otherwise the file is queued for the worker (the newest request first, as those are the rows
// on screen) and `changed` fires when it is ready. A stale picture is shown until its
// replacement is decoded. Main thread; the worker only touches files and its own queue.
class ThumbnailCache : public QObject {
    Q_OBJECT

public:
    // `folder`: the thumbnails folder; pictures are scaled to `pixels` (device pixels); at most
    // `capacity` pictures are kept, the least recently painted going first.
    ThumbnailCache(const QString& folder, QSize pixels, int capacity, QObject* parent = nullptr);
    // Stops the worker after the picture it is decoding.
    ~ThumbnailCache() override;

    QString pathFor(const QUuid& id) const;

    enum class State { unknown, loading, ready, absent };
    // The picture of the entry (null when there is none yet), queuing a decode when needed.
    QImage image(const QUuid& id);
    State state(const QUuid& id) const;
    // The file was written again: decode it anew.
    void invalidate(const QUuid& id);
    // Blocks until the queue is empty (tests and benchmarks).
    void waitIdle();
    int size() const { return static_cast<int>(m_entries.size()); }

Q_SIGNALS:
    void changed(const QUuid& id);

private:
    struct Entry {
        QImage image;
        QDateTime modified;
        State state = State::unknown;
        bool stale = false;
        std::list<QUuid>::iterator use;
        bool listed = false;
    };
    struct Job {
        QUuid id;
        QString path;
    };

    void request(const QUuid& id, Entry& entry);
    void deliver(const QUuid& id, const QImage& image, const QDateTime& modified);
    void touch(Entry& entry, const QUuid& id);
    void trim();
    void run();

    QString m_folder;
    QSize m_pixels;
    int m_capacity;
    QHash<QUuid, Entry> m_entries;
    std::list<QUuid> m_uses;  // most recent first

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_worker;
};
