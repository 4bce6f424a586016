// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <QObject>
#include <QString>

#include "core/library/recording.h"

class MainThreadMailbox;

// Exports a recording's sound as an M4A file (AAC, 128 kbit/s, mono, 48 kHz), one export at a
// time, on a worker thread with progress and cancel. The file is written under a temporary name
// beside the target and renamed over it only when complete: a failed or cancelled export leaves
// no file behind and an existing file of the same name exactly as it was. Main thread.
class Exporter : public QObject {
    Q_OBJECT

public:
    struct Result {
        QString path;   // the file written
        QString error;  // readable: what failed and why
        bool cancelled = false;

        bool ok() const { return !cancelled && error.isEmpty(); }
    };

    // The title with "/" as "-", made safe for a file name (control characters and a leading "."
    // replaced, cut to 160 bytes), + ".m4a". An empty title takes the recording's file name.
    static QString fileName(const Recording& recording);

    // The whole export on the calling thread: makes the folder when missing, encodes into a
    // temporary file and renames it into place. A clip without samples is refused before
    // anything is written. Any thread.
    static Result exportM4A(const Recording& recording, const QString& folder,
                            const std::function<void(double)>& progress = {},
                            const std::atomic<bool>* cancel = nullptr);

    explicit Exporter(QObject* parent = nullptr);
    // Cancels a running export and waits for its worker, which stops within one frame.
    ~Exporter() override;

    // Starts exporting into `folder` (the Downloads folder when empty); false when an export is
    // already running.
    bool start(const Recording& recording, const QString& folder = QString());
    void cancel();
    bool isRunning() const { return m_running; }
    double progress() const { return m_progress; }

Q_SIGNALS:
    void progressChanged();
    void finished(const QString& path);
    void failed(const QString& message);
    void cancelled();

private:
    void join();

    bool m_running = false;
    double m_progress = 0.0;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::shared_ptr<MainThreadMailbox> m_mailbox;
    std::thread m_thread;
};
