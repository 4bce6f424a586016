// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QListView>

#include "core/scanner/scan_records.h"

class ScannerSignalDelegate;
class ScannerSignalModel;

// The scanner's list of signals found: a painted, virtualised list. Arrow keys move through the
// rows, Return or a double click listens to the current row, and a click on a row's Listen
// button listens to that row.
class ScannerSignalList : public QListView {
    Q_OBJECT

public:
    explicit ScannerSignalList(std::function<Timestamp()> clock, QWidget* parent = nullptr);

    ScannerSignalModel* signalModel() const { return m_model; }
    ScannerSignalDelegate* signalDelegate() const { return m_delegate; }
    void setRows(std::vector<ActiveSignal> rows);
    // The Listen button's rectangle of a row, in viewport coordinates (for tests).
    QRectF listenButtonRect(int row) const;

Q_SIGNALS:
    void listenRequested(const ActiveSignal& signal);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    ScannerSignalModel* m_model;
    ScannerSignalDelegate* m_delegate;
};
