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
    recorder->m_fileName = Recordings::uniqueFileName(
        folder, stem, {QStringLiteral(".sigmf-data"), QStringLiteral(".sigmf-meta")});
    recorder->m_path = QDir(folder).filePath(recorder->m_fileName);
    recorder->m_writer =
        IQWriter::create(recorder->m_path, sampleRate, center, recorder->m_started);
    if (!recorder->m_writer) {
        return nullptr;
    }
    return recorder;
}

void BandRecorder::write(const float* values, std::size_t count) {
    if (!m_writer || count == 0) {
        return;
    }
    if (m_hasPending) {
        m_pending[1] = values[0];
        m_writer->write(m_pending, 2);
        ++m_pairs;
        m_hasPending = false;
        ++values;
        --count;
    }
    const std::size_t whole = count & ~static_cast<std::size_t>(1);
    m_writer->write(values, whole);
    m_pairs += static_cast<std::int64_t>(whole / 2);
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
