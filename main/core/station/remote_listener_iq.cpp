// SPDX-License-Identifier: MIT
// I/Q recording of a listening session: the file is made here, on the main thread, so a name
// that cannot be opened changes nothing; the stream thread appends every I/Q frame to it and
// writes the SigMF metadata when the recording ends.
#include <QDateTime>
#include <QFile>
#include <fcntl.h>
#include <unistd.h>

#include "core/common/file_name.h"
#include "core/common/formatters.h"
#include "core/common/unique_fd.h"
#include "core/platform/app_paths.h"
#include "core/station/remote_listener.h"
#include "core/station/remote_stream_link.h"

void RemoteListener::recordIQ(IQKind kind) {
    if (m_recordingIQ) {
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QString folder =
        m_setup.recordingsFolder.isEmpty() ? AppPaths::recordings() : m_setup.recordingsFolder;
    // The station's name is outside text: it never names a folder or hides the file.
    const QString stem =
        sanitizeFileName(QString(m_station.name).replace(QLatin1Char('/'), QLatin1Char('-')))
        + QLatin1Char(' ') + formatMHz(m_tuning.frequency, 4) + QLatin1Char(' ')
        + Recordings::stamp(now) + QStringLiteral(" IQ");
    // An earlier recording of the same second keeps its file: the new one gets " (2)".
    const QString name = Recordings::uniqueFileName(
        folder, stem, {QStringLiteral(".sigmf-data"), QStringLiteral(".sigmf-meta")});
    const QString path = folder + QLatin1Char('/') + name;
    UniqueFd fd(::open(QFile::encodeName(path).constData(),
                       O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.isOpen()) {
        return;
    }
    m_iqSeconds = 0.0;
    Q_EMIT iqSecondsChanged();
    m_iqSaved.reset();
    Q_EMIT iqSavedChanged();
    m_recordingIQ = kind;
    Q_EMIT recordingIQChanged();

    m_link->postCommand(
        StreamCommand::openIq(std::move(fd), path, kind,
                              kind == IQKind::Wide ? m_status.centre : m_tuning.frequency, now));
    if (!m_stopped) {
        sendRequest(true);
    }
}

void RemoteListener::stopIQ() {
    if (!m_recordingIQ) {
        return;
    }
    m_recordingIQ.reset();
    Q_EMIT recordingIQChanged();
    m_link->postCommand(StreamCommand::finishIq());
    if (!m_stopped) {
        sendRequest(true);
    }
}
