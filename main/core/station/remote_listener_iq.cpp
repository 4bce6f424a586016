// SPDX-License-Identifier: MIT
// I/Q recording of a listening session: the file is made here, on the main thread, so a name
// that cannot be opened changes nothing; the stream thread appends every I/Q frame to it and
// writes the SigMF metadata when the recording ends.
#include <QDateTime>
#include <QFile>
#include <fcntl.h>
#include <unistd.h>

#include "core/common/file_name.h"
#include "core/common/number_text.h"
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
        + QLatin1Char(' ') + formatFixed(m_tuning.frequency / 1e6, 4) + QStringLiteral(" MHz ")
        + Recordings::stamp(now) + QStringLiteral(" IQ");
    // An earlier recording of the same second keeps its file: the new one gets " (2)".
    const QString name = Recordings::uniqueFileName(
        folder, stem, {QStringLiteral(".sigmf-data"), QStringLiteral(".sigmf-meta")});
    const QString path = folder + QLatin1Char('/') + name;
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    m_iqSeconds = 0.0;
    Q_EMIT iqSecondsChanged();
    m_iqSaved.reset();
    Q_EMIT iqSavedChanged();
    m_recordingIQ = kind;
    Q_EMIT recordingIQChanged();

    StreamCommand open;
    open.kind = StreamCommand::Kind::OpenIq;
    open.iqFd = fd;
    open.iqPath = path;
    open.iqKind = kind;
    open.iqCentre = kind == IQKind::Wide ? m_status.centre : m_tuning.frequency;
    open.iqStart = now;
    m_link->postCommand(std::move(open));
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
    StreamCommand finish;
    finish.kind = StreamCommand::Kind::FinishIq;
    m_link->postCommand(std::move(finish));
    if (!m_stopped) {
        sendRequest(true);
    }
}
