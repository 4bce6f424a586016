// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QObject>
#include <QString>

class QLocalServer;

// One running program per user: a second launch asks the first to bring its window forward and
// then leaves, instead of starting a second engine that would fight over the receiver and write
// the same files. The two meet on a local socket in the user's runtime folder.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // `name` is the socket's path (defaultName() in the program).
    explicit SingleInstance(QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR (or the temporary folder) + "/sondrelix-<user id>.socket".
    static QString defaultName();

    // True when another instance answered and was asked to come forward: this one should quit.
    bool askRunningInstance(int timeoutMs = 1000);
    // Starts answering later launches; `raise` runs on the main thread for each one.
    bool serve(std::function<void()> raise);

private:
    QString m_name;
    QLocalServer* m_server = nullptr;
};
