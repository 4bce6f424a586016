// SPDX-License-Identifier: MIT
#include "ui/scanner/scanner_signal_list.h"

#include <utility>

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

#include "ui/scanner/scanner_signal_delegate.h"
#include "ui/scanner/scanner_signal_model.h"
#include "ui/scanner/scanner_signal_rules.h"

// Turns mouse and keyboard input on the list into listenRequested and passes rows and scan state
// on to the model and the delegate. A press stores a copy of the signal and its button's
// rectangle; the release and the double click work from that copy, looked up again by frequency,
// and not from the row now under the pointer. The pointer entering and leaving the list holds and
// frees the row order in the model, which setRows respects unless told to reorder at once.
ScannerSignalList::ScannerSignalList(std::function<Timestamp()> clock, QWidget* parent)
    : QListView(parent),
      m_model(new ScannerSignalModel(this)),
      m_delegate(new ScannerSignalDelegate(*m_model, std::move(clock), this)) {
    // The delegate reads rows from this very model by row number, so putting a proxy or another
    // model here would make it paint the wrong signals.
    setModel(m_model);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    // Holds because sizeHint() gives the same size for every row; it lets the view skip measuring
    // each one.
    setUniformItemSizes(true);
    setMouseTracking(true);
    // Hover on the viewport is what brings the mouse-over state to the delegate, which tints the
    // row under the pointer.
    viewport()->setAttribute(Qt::WA_Hover, true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QString());
}

void ScannerSignalList::setScanning(bool scanning) {
    m_delegate->setScanning(scanning);
    // The live marks depend on the delegate's flag and no model data changes with it, so the
    // repaint has to be asked for here.
    viewport()->update();
}

void ScannerSignalList::setRows(std::vector<ActiveSignal> rows, bool reorderNow) {
    m_model->setRows(std::move(rows), reorderNow ? ScannerSignalModel::Reorder::now
                                                 : ScannerSignalModel::Reorder::unlessHeld);
}

QRectF ScannerSignalList::listenButtonRect(int row) const {
    // The row must exist in the model, as signalAt() is called without a check.
    const QModelIndex index = m_model->index(row);
    return m_delegate->parts(visualRect(index), m_model->signalAt(row)).listenButton;
}

void ScannerSignalList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QModelIndex current = currentIndex();
        if (current.isValid()) {
            Q_EMIT listenRequested(m_model->signalAt(current.row()));
        }
        // Accepted even with no current row, so the key does not travel on to a parent widget.
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

ActiveSignal ScannerSignalList::current(const Press& press) const {
    // The newest record is preferred, so the listener gets its current mode and values; the
    // pressed copy stands in once the frequency has left the list.
    const int row = m_model->rowOf(press.signal.frequency);
    return row >= 0 ? m_model->signalAt(row) : press.signal;
}

void ScannerSignalList::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Cleared first, so a press on empty space leaves nothing for the release or a double
        // click to act on.
        m_press.reset();
        m_armed = true;
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid()) {
            const QRectF button = listenButtonRect(index.row());
            m_press =
                Press{m_model->signalAt(index.row()), button, button.contains(event->position())};
        }
    }
    QListView::mousePressEvent(event);
}

void ScannerSignalList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    // Read and cleared before the base class runs, so one press yields at most one listen. m_press
    // stays, since a double click may still need it.
    const bool armed = std::exchange(m_armed, false);
    QListView::mouseReleaseEvent(event);
    // A button click: down and up on the button where it stood when the button went down.
    if (armed && m_press && m_press->onListenButton
        && m_press->listenButton.contains(event->position())) {
        Q_EMIT listenRequested(current(*m_press));
    }
}

void ScannerSignalList::mouseDoubleClickEvent(QMouseEvent* event) {
    // The event's position is not consulted, because a refresh between the clicks may have put
    // another row there.
    if (event->button() == Qt::LeftButton && m_press) {
        // The row of the double click's first press. A double click on the Listen button already
        // listened with its first click, and its second release does not listen again.
        m_armed = false;
        if (!m_press->onListenButton) {
            Q_EMIT listenRequested(current(*m_press));
        }
        event->accept();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

// The list's own crossings, not its viewport's: the viewport is left for the scroll bar.
void ScannerSignalList::enterEvent(QEnterEvent* event) {
    m_model->holdOrder(true);
    QListView::enterEvent(event);
}

void ScannerSignalList::leaveEvent(QEvent* event) {
    m_model->holdOrder(false);
    QListView::leaveEvent(event);
}

bool ScannerSignalList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        QString tip;
        if (index.isValid()) {
            tip = m_delegate->toolTipAt(visualRect(index), m_model->signalAt(index.row()),
                                        help->pos());
        }
        if (tip.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), signalrow::plainToolTip(tip), viewport());
        }
        // Handled here in full; the base class would otherwise pass the event to the delegate's
        // own help handling.
        return true;
    }
    return QListView::viewportEvent(event);
}
