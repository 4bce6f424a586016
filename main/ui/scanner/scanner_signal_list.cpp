// SPDX-License-Identifier: MIT
#include "ui/scanner/scanner_signal_list.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

#include "ui/scanner/scanner_signal_delegate.h"
#include "ui/scanner/scanner_signal_model.h"
#include "ui/scanner/scanner_signal_rules.h"

ScannerSignalList::ScannerSignalList(std::function<Timestamp()> clock, QWidget* parent)
    : QListView(parent),
      m_model(new ScannerSignalModel(this)),
      m_delegate(new ScannerSignalDelegate(*m_model, std::move(clock), this)) {
    setModel(m_model);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(true);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover, true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QString());
}

void ScannerSignalList::setRows(std::vector<ActiveSignal> rows) {
    m_model->setRows(std::move(rows));
}

QRectF ScannerSignalList::listenButtonRect(int row) const {
    const QModelIndex index = m_model->index(row);
    return m_delegate->parts(visualRect(index), m_model->signalAt(row)).listenButton;
}

void ScannerSignalList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QModelIndex current = currentIndex();
        if (current.isValid()) {
            Q_EMIT listenRequested(m_model->signalAt(current.row()));
        }
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void ScannerSignalList::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()
        && listenButtonRect(index.row()).contains(event->position())) {
        const ActiveSignal signal = m_model->signalAt(index.row());
        QListView::mouseReleaseEvent(event);
        Q_EMIT listenRequested(signal);
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void ScannerSignalList::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        // A double click on the Listen button already listened with its first click.
        if (!listenButtonRect(index.row()).contains(event->position())) {
            Q_EMIT listenRequested(m_model->signalAt(index.row()));
        }
        event->accept();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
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
        return true;
    }
    return QListView::viewportEvent(event);
}
