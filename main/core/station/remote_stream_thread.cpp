// SPDX-License-Identifier: MIT
#include "core/station/remote_stream_thread.h"

#include "core/station/remote_stream_worker.h"

RemoteStreamThread::RemoteStreamThread(std::shared_ptr<StreamLink> link, StationTiming timing,
                                       QString stationName)
    : m_link(std::move(link)), m_timing(timing), m_stationName(std::move(stationName)) {
    setObjectName(QStringLiteral("Station stream"));
}

void RemoteStreamThread::run() {
    // Built on this thread's stack, so its timers and network manager belong to this thread's
    // event loop.
    RemoteStreamWorker worker(m_link, m_timing, m_stationName);
    m_link->attachWorker(&worker);
    exec();
    // Detached first: a later post only queues, and the drain below carries out what the ended
    // loop left.
    m_link->attachWorker(nullptr);
    worker.drainCommands();
}
