// SPDX-License-Identifier: MIT
#pragma once

// A signal the scanner hears right now, with a button to listen to it.

#include <QWidget>

#include "core/scanner/scan_records.h"

class QAbstractButton;

class LiveSignalCard : public QWidget {
    Q_OBJECT

public:
    explicit LiveSignalCard(const ActiveSignal& signal, QWidget* parent = nullptr);
    QAbstractButton* listenButton() const { return m_listen; }

Q_SIGNALS:
    void listenRequested(const ActiveSignal& signal);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAbstractButton* m_listen;
};
