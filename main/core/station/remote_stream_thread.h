// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include <QString>
#include <QThread>

#include "core/station/remote_stream_link.h"
#include "core/station/station_timing.h"

// The thread "Station stream": runs one RemoteStreamWorker in its own event loop for the life
// of a listener. Commands posted before the worker exists wait in the link. Before the thread
// ends, the commands still queued (a stop, the finishing of an I/Q file) are carried out.
class RemoteStreamThread : public QThread {
    Q_OBJECT

public:
    RemoteStreamThread(std::shared_ptr<StreamLink> link, StationTiming timing, QString stationName);

protected:
    void run() override;

private:
    std::shared_ptr<StreamLink> m_link;
    StationTiming m_timing;
    QString m_stationName;
};
