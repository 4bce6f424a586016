// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>

#include <QListView>

#include "core/scanner/scan_records.h"

class ScannerSignalDelegate;
class ScannerSignalModel;

// The scanner's list of signals found: a painted, virtualised list. Arrow keys move through the
// rows, Return or a double click listens to the current row, and a click on a row's Listen
// button listens to that row. The list re-sorts several times a second while scanning: while the
// pointer is over it the rows keep their places, and a click acts on the row that was under the
// pointer when the button went down, wherever the rows have moved by the time it comes up.
class ScannerSignalList : public QListView {
    Q_OBJECT

public:
    explicit ScannerSignalList(std::function<Timestamp()> clock, QWidget* parent = nullptr);

    ScannerSignalModel* signalModel() const { return m_model; }
    ScannerSignalDelegate* signalDelegate() const { return m_delegate; }
    // A refresh keeps the rows in place while the pointer is over the list, its scroll bar
    // included; `now` reorders at once (the user chose another sort).
    void setRows(std::vector<ActiveSignal> rows, bool reorderNow = false);
    // Whether the scan runs: rows show their live marks only while it does.
    void setScanning(bool scanning);
    // The Listen button's rectangle of a row, in viewport coordinates (for tests).
    QRectF listenButtonRect(int row) const;

Q_SIGNALS:
    void listenRequested(const ActiveSignal& signal);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // What the left button went down on.
    struct Press {
        ActiveSignal signal;
        QRectF listenButton;  // where that row's button was then, in viewport coordinates
        bool onListenButton = false;
    };
    // The pressed signal as the list holds it now, or as it was when it is gone.
    ActiveSignal current(const Press& press) const;

    ScannerSignalModel* m_model;
    ScannerSignalDelegate* m_delegate;
    std::optional<Press> m_press;  // kept for the double click that may follow
    bool m_armed = false;          // the next release ends a click that began on this list
};
