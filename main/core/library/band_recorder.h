// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>

#include "core/library/finished_clip.h"
#include "core/library/iq_writer.h"
#include "core/library/recording_failure.h"

// Writes the raw I/Q stream into one SigMF recording "<stamp> <base>.sigmf-data" (with its
// ".sigmf-meta") in the recordings folder; the base name is sanitised and a taken name gets a
// " (2)", " (3)" ... suffix (the data file is created exclusively, so a recording started in the
// same second elsewhere is never overwritten). Used by one thread at a time.
//
// A block that does not reach the file whole (a full disk) stops the recording: onFailure is
// called once, on the writing thread, and every later block is dropped. The owner then calls
// finish(), which keeps what reached the file, or removes the files when nothing did.
class BandRecorder {
public:
    struct Environment {
        QString folder;                  // empty: AppPaths::recordings()
        std::function<QDateTime()> now;  // empty: the system clock
    };

    // nullptr when the data file cannot be created; onFailure is then called with the reason
    // before this returns.
    static std::unique_ptr<BandRecorder> create(const QString& baseName, double sampleRate,
                                                double center, Environment environment = {});
    static std::unique_ptr<BandRecorder> create(const QString& baseName, double sampleRate,
                                                double center, RecordingFailureHandler onFailure,
                                                Environment environment = {});

    // Appends `count` floats (interleaved I, Q) read from the I/Q ring. Pairs are never split:
    // an odd float is held back until its partner arrives, so I and Q cannot swap places.
    void write(const float* values, std::size_t count);

    // Closes the file and describes it: duration = pairs that reached the file / rate, peak 0.
    // None when a failure stopped the recording before any pair reached the file: its files are
    // removed then.
    std::optional<FinishedClip> finish();

    std::int64_t pairs() const { return m_pairs; }
    bool hasFailed() const { return m_failed; }
    QString fileName() const { return m_fileName; }

private:
    BandRecorder() = default;
    // Stops the recording for good once the writer failed.
    void checkWriter();

    RecordingFailureHandler m_onFailure;
    QString m_folder;
    bool m_failed = false;
    std::unique_ptr<IQWriter> m_writer;
    QString m_fileName;
    QString m_path;
    QDateTime m_started;
    std::int64_t m_pairs = 0;
    double m_rate = 0.0;
    float m_pending[2] = {0.0f, 0.0f};
    bool m_hasPending = false;
};
