// SPDX-License-Identifier: MIT
#include "core/library/band_recorder.h"

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/common/file_name.h"
#include "core/library/sigmf_writer.h"
#include "core/platform/app_paths.h"

// Creates the data file under a free name, appends interleaved floats as whole pairs and finally
// describes the result as a clip. This overload passes an empty handler to the other one, which
// does the work. Each write is followed by checkWriter(), and the first error sets m_failed, which
// turns later writes into no-ops. finish() comes last: it closes the writer before looking at the
// file, and m_pairs decides both the duration and whether a failed recording is kept.
std::unique_ptr<BandRecorder> BandRecorder::create(const QString& baseName, double sampleRate,
                                                   double center, Environment environment) {
    return create(baseName, sampleRate, center, RecordingFailureHandler{}, std::move(environment));
}

std::unique_ptr<BandRecorder> BandRecorder::create(const QString& baseName, double sampleRate,
                                                   double center, RecordingFailureHandler onFailure,
                                                   Environment environment) {
    const auto now = [&] {
        return environment.now ? environment.now() : QDateTime::currentDateTime();
    };
    const QString folder =
        environment.folder.isEmpty() ? AppPaths::recordings() : environment.folder;
    std::unique_ptr<BandRecorder> recorder(new BandRecorder);
    recorder->m_started = now();
    recorder->m_rate = sampleRate;
    const QString stem = Recordings::stamp(now()) + QLatin1Char(' ') + sanitizeFileName(baseName);
    int error = 0;
    const std::optional<QString> name = Recordings::createUniqueFile(
        folder, stem, {QStringLiteral(".sigmf-data"), QStringLiteral(".sigmf-meta")},
        [&](const QString& path) {
            // Opening the writer is itself the test of a candidate name; error lives outside the
            // callback so that the report below can use it.
            recorder->m_writer =
                IQWriter::create(path, sampleRate, center, recorder->m_started, &error);
            return recorder->m_writer != nullptr;
        });
    if (!name) {
        if (onFailure) {
            // Names that kept clashing leave no error of their own.
            onFailure(RecordingFailure{folder, QString(), error != 0 ? error : EEXIST, false});
        }
        return nullptr;
    }
    recorder->m_onFailure = std::move(onFailure);
    recorder->m_folder = folder;
    recorder->m_fileName = *name;
    recorder->m_path = QDir(folder).filePath(*name);
    return recorder;
}

void BandRecorder::checkWriter() {
    const int error = m_writer->error();
    if (error == 0 || m_failed) {
        return;
    }
    // Set before the handler runs, so the handler already sees hasFailed() as true and cannot be
    // called twice. m_pairs must be up to date by now, as it tells the handler whether anything
    // was kept.
    m_failed = true;
    if (m_onFailure) {
        m_onFailure(RecordingFailure{m_folder, m_fileName, error, m_pairs > 0});
    }
}

void BandRecorder::write(const float* values, std::size_t count) {
    if (!m_writer || count == 0 || m_failed) {
        return;
    }
    // Two blocks of 3 floats show the carry: the first writes one pair and holds its third float,
    // the second joins that with its own first float and then writes the remaining two.
    if (m_hasPending) {
        m_pending[1] = values[0];
        m_pairs += static_cast<std::int64_t>(m_writer->write(m_pending, 2) / 2);
        m_hasPending = false;
        ++values;
        --count;
        checkWriter();
        if (m_failed) {
            return;
        }
    }
    // Only pairs that reached the file count towards the duration.
    const std::size_t whole = count & ~static_cast<std::size_t>(1);
    m_pairs += static_cast<std::int64_t>(m_writer->write(values, whole) / 2);
    checkWriter();
    // With 5 floats, whole is 4 and values[4] waits for the next block.
    if (whole < count && !m_failed) {
        m_pending[0] = values[whole];
        m_hasPending = true;
    }
}

std::optional<FinishedClip> BandRecorder::finish() {
    if (m_writer) {
        m_writer->close();
        m_writer.reset();
    }
    if (m_failed && m_pairs == 0) {
        // A failure left nothing to list: no empty entry, and no stray files in the folder.
        QFile::remove(m_path);
        QFile::remove(SigMF::metaPath(m_path));
        return std::nullopt;
    }
    const QFileInfo info(m_path);
    FinishedClip clip;
    clip.fileName = m_fileName;
    clip.started = m_started;
    // 96000 pairs at a rate of 48000 give 2.0 seconds; a rate of zero or less gives 0 instead of a
    // division.
    clip.duration = m_rate > 0.0 ? static_cast<double>(m_pairs) / m_rate : 0.0;
    clip.bytes = info.exists() ? info.size() : 0;
    clip.peakDB = 0.0f;
    return clip;
}
