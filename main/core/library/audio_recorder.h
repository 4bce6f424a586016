// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QDateTime>
#include <QString>

#include "core/library/finished_clip.h"
#include "core/library/recording_failure.h"
#include "core/library/wav_writer.h"

// Writes the demodulated 48 kHz audio into WAV clips in the recordings folder: one continuous
// clip, or one clip per transmission with up to 0.5 s of audio from before the squelch opened
// and 1.5 s after it closed. Each finished clip is reported through onClip on the thread that
// closes it. Used by one thread at a time (the DSP thread, under the worker's lock); nothing is
// closed when it is destroyed without finish().
//
// File names: "<stamp> <base>.wav" (continuous) or "<stamp> <base> #<n>.wav" (transmissions,
// n counting from 1), where the base name is sanitised and a name already taken in the folder
// gets a " (2)", " (3)" ... suffix so that no earlier recording is overwritten (each clip is
// created exclusively, so neither is one made in the same second elsewhere). A clip that
// reaches the WAV size limit is closed and reported, and the recording goes on in a new clip.
//
// A clip that cannot be created, or a block that does not reach the file whole (a full disk),
// stops the recording: the clip in progress is closed with a true header and reported when it
// holds samples (removed when it holds none), onFailure is called once, on the same thread, and
// every later block is dropped. The owner still calls finish().
class AudioRecorder {
public:
    enum class Mode { continuous, transmissions };
    using ClipHandler = std::function<void(const FinishedClip&)>;
    using FailureHandler = RecordingFailureHandler;

    static constexpr int kRate = 48'000;                // samples per second
    static constexpr int kHang = 72'000;                // 1.5 s recorded after the squelch closes
    static constexpr int kPreRollMax = 24'000;          // 0.5 s kept from before it opened
    static constexpr std::int64_t kMinFrames = 19'200;  // 0.4 s: shorter transmissions are dropped

    // What the tests replace; the defaults are the real folder, clock and WAV limit.
    struct Environment {
        QString folder;                  // empty: AppPaths::recordings()
        std::function<QDateTime()> now;  // empty: the system clock
        std::uint32_t maxClipFrames = WAVWriter::kMaxFrames;
    };

    AudioRecorder(Mode mode, const QString& baseName, ClipHandler onClip);
    AudioRecorder(Mode mode, const QString& baseName, ClipHandler onClip, Environment environment);
    AudioRecorder(Mode mode, const QString& baseName, ClipHandler onClip, FailureHandler onFailure,
                  Environment environment);

    // One block of demodulated audio; `open` tells whether the squelch was open for it (true when
    // there is no squelch). An empty block does nothing.
    void write(const float* samples, std::size_t count, bool open);
    void write(const std::vector<float>& samples, bool open) {
        write(samples.data(), samples.size(), open);
    }

    // Closes the clip in progress, if any.
    void finish();

    Mode mode() const { return m_mode; }
    // Whether a failure stopped the recording.
    bool hasFailed() const { return m_failed; }
    bool isClipOpen() const { return m_writer != nullptr; }
    int clipIndex() const { return m_clipIndex; }
    std::size_t preRollSize() const { return m_preRoll.size(); }

private:
    void openClip();
    // `cutOff`: a failed write ended the clip (one that then holds nothing is removed).
    void closeClip(bool cutOff = false);
    // Stops the recording for good after `error` on `fileName` (empty: no file was made).
    void fail(int error, const QString& fileName);
    // Appends to the open clip, rolling over to a new clip at the size limit.
    void append(const float* samples, std::size_t count);
    QDateTime now() const;

    Mode m_mode;
    QString m_baseName;
    ClipHandler m_onClip;
    FailureHandler m_onFailure;
    Environment m_env;
    bool m_failed = false;
    bool m_reportedClip = false;  // a clip of this recording reached onClip

    std::unique_ptr<WAVWriter> m_writer;
    QString m_fileName;
    QDateTime m_clipStart;
    std::int64_t m_frames = 0;
    float m_peak = 0.0f;
    std::int64_t m_hangLeft = 0;
    std::vector<float> m_preRoll;
    int m_clipIndex = 0;
};
