// SPDX-License-Identifier: MIT
#pragma once

// A signal the scanner hears right now, with a button to listen to it.

#include <QWidget>

#include "core/scanner/scan_records.h"

class QAbstractButton;
class QLabel;

class LiveSignalCard : public QWidget {
    Q_OBJECT

public:
    explicit LiveSignalCard(const ActiveSignal& signal, QWidget* parent = nullptr);
    QAbstractButton* listenButton() const { return m_listen; }
    QLabel* detailLabel() const { return m_detail; }

Q_SIGNALS:
    void listenRequested(const ActiveSignal& signal);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_detail;
    QAbstractButton* m_listen;
};
