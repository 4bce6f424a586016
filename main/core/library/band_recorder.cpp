// SPDX-License-Identifier: MIT
#include "core/library/band_recorder.h"

#include <QDir>
#include <QFileInfo>

#include "core/common/file_name.h"
#include "core/platform/app_paths.h"

std::unique_ptr<BandRecorder> BandRecorder::create(const QString& baseName, double sampleRate,
                                                   double center, Environment environment) {
    const auto now = [&] {
        return environment.now ? environment.now() : QDateTime::currentDateTime();
    };
    const QString folder =
        environment.folder.isEmpty() ? AppPaths::recordings() : environment.folder;
    std::unique_ptr<BandRecorder> recorder(new BandRecorder);
    recorder->m_started = now();
    recorder->m_rate = sampleRate;
    const QString stem = Recordings::stamp(now()) + QLatin1Char(' ') + sanitizeFileName(baseName);
    const std::optional<QString> name = Recordings::createUniqueFile(
        folder, stem, {QStringLiteral(".sigmf-data"), QStringLiteral(".sigmf-meta")},
        [&](const QString& path) {
            recorder->m_writer = IQWriter::create(path, sampleRate, center, recorder->m_started);
            return recorder->m_writer != nullptr;
        });
    if (!name) {
        return nullptr;
    }
    recorder->m_fileName = *name;
    recorder->m_path = QDir(folder).filePath(*name);
    return recorder;
}

void BandRecorder::write(const float* values, std::size_t count) {
    if (!m_writer || count == 0) {
        return;
    }
    if (m_hasPending) {
        m_pending[1] = values[0];
        m_pairs += static_cast<std::int64_t>(m_writer->write(m_pending, 2) / 2);
        m_hasPending = false;
        ++values;
        --count;
    }
    // Only pairs that reached the file count towards the duration.
    const std::size_t whole = count & ~static_cast<std::size_t>(1);
    m_pairs += static_cast<std::int64_t>(m_writer->write(values, whole) / 2);
    if (whole < count) {
        m_pending[0] = values[whole];
        m_hasPending = true;
    }
}

FinishedClip BandRecorder::finish() {
    if (m_writer) {
        m_writer->close();
        m_writer.reset();
    }
    const QFileInfo info(m_path);
    FinishedClip clip;
    clip.fileName = m_fileName;
    clip.started = m_started;
    clip.duration = m_rate > 0.0 ? static_cast<double>(m_pairs) / m_rate : 0.0;
    clip.bytes = info.exists() ? info.size() : 0;
    clip.peakDB = 0.0f;
    return clip;
}
