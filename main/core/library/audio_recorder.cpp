// SPDX-License-Identifier: MIT
#include "core/library/audio_recorder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/common/file_name.h"
#include "core/platform/app_paths.h"

// Cuts a stream of audio blocks into WAV files. In continuous mode blocks go straight to the open
// clip; otherwise the squelch state opens a clip, starts it with the stored pre-roll and counts
// down the hang before closing it. Appending also handles a full clip, by moving to a new file,
// and a write error, which ends the recording for good. The last clip is closed by finish(), which
// the owner must call.
AudioRecorder::AudioRecorder(Mode mode, const QString& baseName, ClipHandler onClip)
    : AudioRecorder(mode, baseName, std::move(onClip), FailureHandler{}, Environment{}) {}

AudioRecorder::AudioRecorder(Mode mode, const QString& baseName, ClipHandler onClip,
                             Environment environment)
    : AudioRecorder(mode, baseName, std::move(onClip), FailureHandler{}, std::move(environment)) {}

// Continuous mode creates its file here, so onFailure may run before the constructor returns.
AudioRecorder::AudioRecorder(Mode mode, const QString& baseName, ClipHandler onClip,
                             FailureHandler onFailure, Environment environment)
    : m_mode(mode),
      m_baseName(sanitizeFileName(baseName)),
      m_onClip(std::move(onClip)),
      m_onFailure(std::move(onFailure)),
      m_env(std::move(environment)) {
    if (m_env.folder.isEmpty()) {
        m_env.folder = AppPaths::recordings();
    }
    // With a limit of zero a fresh clip could take nothing, and append() would keep rolling over
    // without using up a sample.
    m_env.maxClipFrames = std::max<std::uint32_t>(1, m_env.maxClipFrames);
    m_preRoll.reserve(kPreRollMax);
    if (m_mode == Mode::continuous) {
        openClip();
    }
}

QDateTime AudioRecorder::now() const {
    return m_env.now ? m_env.now() : QDateTime::currentDateTime();
}

void AudioRecorder::openClip() {
    ++m_clipIndex;
    const QDateTime start = now();
    QString stem = Recordings::stamp(start) + QLatin1Char(' ') + m_baseName;
    if (m_mode == Mode::transmissions) {
        stem += QStringLiteral(" #") + QString::number(m_clipIndex);
    }
    std::unique_ptr<WAVWriter> writer;
    int error = 0;
    const std::optional<QString> name = Recordings::createUniqueFile(
        m_env.folder, stem, {QStringLiteral(".wav")}, [&](const QString& path) {
            writer = WAVWriter::create(path, kRate, m_env.maxClipFrames, &error);
            return writer != nullptr;
        });
    m_fileName = name.value_or(QString());
    m_writer = std::move(writer);
    m_clipStart = start;
    m_frames = 0;
    m_peak = 0.0f;
    if (!m_writer) {
        // Names that kept clashing leave no error of their own.
        fail(error != 0 ? error : EEXIST, QString());
    }
}

// Only the first failure is reported. The flag is set before the handler runs, and write() then
// drops every block.
void AudioRecorder::fail(int error, const QString& fileName) {
    if (m_failed) {
        return;
    }
    m_failed = true;
    m_preRoll.clear();
    if (m_onFailure) {
        m_onFailure(RecordingFailure{m_env.folder, fileName, error, m_reportedClip});
    }
}

void AudioRecorder::closeClip(bool cutOff) {
    if (!m_writer) {
        return;
    }
    m_writer->close();
    const QString path = m_writer->path();
    m_writer.reset();
    // A clip cut off before any of it reached the disk holds nothing to list.
    if ((cutOff && m_frames == 0) || (m_mode == Mode::transmissions && m_frames < kMinFrames)) {
        QFile::remove(path);
        return;
    }
    const QFileInfo info(path);
    FinishedClip clip;
    clip.fileName = m_fileName;
    clip.started = m_clipStart;
    clip.duration = static_cast<double>(m_frames) / kRate;
    clip.bytes = info.exists() ? info.size() : 0;
    // The floor keeps silence at -120 dB instead of minus infinity; a peak of 0.5 gives about -6
    // dB.
    clip.peakDB = 20.0f * std::log10(std::max(m_peak, 0.000001f));
    m_reportedClip = true;
    if (m_onClip) {
        m_onClip(clip);
    }
}

void AudioRecorder::append(const float* samples, std::size_t count) {
    while (count > 0 && m_writer) {
        const std::uint32_t before = m_writer->frames();
        const std::size_t taken = m_writer->write(samples, count);
        // Only what reached the file counts.
        const std::uint32_t reached = m_writer->frames() - before;
        for (std::size_t i = 0; i < reached; ++i) {
            // NaN compares false and never becomes the peak (it is written as silence).
            m_peak = std::max(m_peak, std::fabs(samples[i]));
        }
        m_frames += static_cast<std::int64_t>(reached);
        if (const int error = m_writer->error(); error != 0) {
            // The clip ends where the disk stopped taking it; nothing after it is recorded.
            const QString fileName = m_fileName;
            // Closing comes before fail() so that the failure report already knows whether this
            // clip reached onClip.
            closeClip(true);
            fail(error, fileName);
            return;
        }
        samples += taken;
        count -= taken;
        // With room for 100 frames, a block of 480 puts 100 in this clip and 380 in the next. If
        // the next cannot be opened, the loop ends and the rest is dropped.
        if (count > 0) {
            // The clip is full: report it and carry on in a fresh one, so that no audio is lost
            // and no header size wraps around.
            const std::int64_t hangLeft = m_hangLeft;
            closeClip();
            openClip();
            m_hangLeft = hangLeft;
        }
    }
}

void AudioRecorder::write(const float* samples, std::size_t count, bool open) {
    if (count == 0 || m_failed) {
        return;
    }
    if (m_mode == Mode::continuous) {
        append(samples, count);
        return;
    }
    if (open) {
        if (!m_writer) {
            openClip();
            if (m_writer && !m_preRoll.empty()) {
                append(m_preRoll.data(), m_preRoll.size());
            }
            // Emptied once used, or the same audio would start the next clip as well.
            m_preRoll.clear();
        }
        // Each open block refills the hang, so a short pause in the signal stays inside one clip.
        m_hangLeft = kHang;
        append(samples, count);
        return;
    }
    if (m_writer) {
        append(samples, count);
        // Blocks are never split at the end of the hang: with blocks of 1,024 the clip closes
        // after the 71st, at 72,704 frames.
        m_hangLeft -= static_cast<std::int64_t>(count);
        if (m_hangLeft <= 0) {
            closeClip();
        }
        return;
    }
    // Squelch closed, no clip: keep the most recent 0.5 s as pre-roll.
    if (count >= static_cast<std::size_t>(kPreRollMax)) {
        m_preRoll.assign(samples + (count - kPreRollMax), samples + count);
        return;
    }
    // Holding 23,500 samples, a block of 1,024 makes 24,524, and the oldest 524 are then erased.
    m_preRoll.insert(m_preRoll.end(), samples, samples + count);
    if (m_preRoll.size() > static_cast<std::size_t>(kPreRollMax)) {
        m_preRoll.erase(
            m_preRoll.begin(),
            m_preRoll.begin() + static_cast<std::ptrdiff_t>(m_preRoll.size() - kPreRollMax));
    }
}

// Does nothing when no clip is open. Afterwards a continuous recorder drops further blocks, while
// one in transmissions mode would open a new clip at the next open block.
void AudioRecorder::finish() {
    closeClip();
}
