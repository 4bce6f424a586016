// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include "core/library/recording.h"
#include "core/library/recording_ports.h"
#include "core/library/speech_recognizer.h"

class Library;
class MainThreadMailbox;

// Turns the speech in audio clips into text on this computer, one clip at a time, and stores
// each outcome in the clip's transcript and transcriptState through Library::update.
//
// The queue and its state live on the main thread. The work runs on one worker thread,
// "Speech": it loads the recogniser's model once (about a second) and keeps it, then for each
// clip reads it, cleans it up to 16 kHz for the recogniser (VoiceCleaner::cleanForRecognizer:
// wideband, a second of its own background in front), writes it to a temporary
// "sondrelix-<UUID>.wav" that is removed on every path, and feeds the recogniser half a second
// at a time. Between two feeds it stops at once when the program quits or the clip leaves the
// library, and gives up with `failed` after 3 x the clip's length + 30 s, so one clip can never
// hold up the queue for ever.
class Transcriber : public QObject, public ClipTranscriber {
    Q_OBJECT

public:
    enum class Availability { unknown, ready, denied, unsupported };

    struct Options {
        SpeechRecognizerFactory makeRecognizer;  // empty: PocketSphinx with the default model
        QString temporaryFolder;                 // empty: the system's temporary folder
        // A recognition's limit on the processor time it takes: factor x length + extra.
        double limitFactor = 3.0;
        double limitExtraSeconds = 30.0;
    };

    explicit Transcriber(QObject* parent = nullptr);
    explicit Transcriber(Options options, QObject* parent = nullptr);
    // Stops the worker; a recognition under way ends after its current half second.
    ~Transcriber() override;

    // ---- published ----
    Availability availability() const { return m_availability; }
    // Clips queued or being transcribed.
    const QSet<QUuid>& busy() const { return m_busy; }
    bool isBusy(const QUuid& id) const { return m_busy.contains(id); }

    // Where outcomes are stored; held weakly.
    void setLibrary(Library* library);

    // Queues an audio clip; band recordings and clips already queued are ignored.
    void enqueue(const Recording& recording) override;
    // Loads the recogniser once on the worker, then runs `completion` on the main thread; at
    // once when that was done before.
    void prepare(std::function<void()> completion);

Q_SIGNALS:
    void availabilityChanged();
    void busyChanged();

private:
    struct Job {
        QUuid id;
        QString path;
        std::shared_ptr<std::atomic<bool>> cancel;
    };
    struct Outcome {
        std::optional<QString> text;
        Recording::TranscriptState state = Recording::TranscriptState::failed;
        bool dropped = false;  // cancelled: nothing to store
    };
    struct Command {
        bool load = false;
        Job job;
    };

    void next();
    void finish(const QUuid& id, const Outcome& outcome);
    void store(const QUuid& id, std::optional<QString> text, Recording::TranscriptState state);
    void watchLibrary();
    bool listed(const QUuid& id) const;

    // Worker thread.
    void run();
    Outcome transcribe(const Job& job);
    Outcome recognise(const QString& path, double seconds, const std::atomic<bool>& cancel);

    Options m_options;
    Availability m_availability = Availability::unknown;
    QSet<QUuid> m_busy;
    QPointer<Library> m_library;
    QMetaObject::Connection m_libraryConnection;
    std::deque<Recording> m_queue;
    bool m_running = false;
    std::optional<Job> m_current;  // the job on the worker (main thread's view)
    bool m_preparing = false;
    std::vector<std::function<void()>> m_prepared;

    std::shared_ptr<MainThreadMailbox> m_mailbox;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Command> m_commands;
    bool m_stopping = false;
    std::atomic<bool> m_stop{false};
    std::unique_ptr<SpeechRecognizer> m_recognizer;  // worker thread only
    std::thread m_thread;
};
