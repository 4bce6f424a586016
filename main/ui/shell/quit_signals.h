// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C in the terminal, a service stop) into
// received() on the main thread, where the application quits (SondrelixApp::quitOnSignal): the
// radio is stopped and the stores are saved as when the user quits from the menu, but nothing is
// asked. The handler only writes a byte to a pipe.
class QuitSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

Q_SIGNALS:
    // Once for each signal that arrived since the last time.
    void received();

private:
    QSocketNotifier* m_notifier = nullptr;
};
