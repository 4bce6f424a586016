// SPDX-License-Identifier: MIT
#include "ui/design/scroll.h"

#include <algorithm>

#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>

bool snapshotLayoutRequested() {
    return qEnvironmentVariableIsSet("SONDRELIX_SNAPSHOT");
}

Scroll::Scroll(QWidget* content, QWidget* parent) : QWidget(parent), m_content(content) {
    if (snapshotLayoutRequested()) {
        // No layout: a box layout would squeeze the content to the frame's height (or grow the
        // window to the content's) instead of cutting it off. The content is placed by hand;
        // a plain widget clips its children to its own frame.
        const bool hiddenByCaller =
            content->isHidden() && content->testAttribute(Qt::WA_WState_ExplicitShowHide);
        content->setParent(this);
        content->setAutoFillBackground(false);
        if (!hiddenByCaller) {
            content->show();  // reparenting hides a widget
        }
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        placeSnapshotContent();
        return;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_area = new QScrollArea(this);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(true);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The ground shows through: content sits on the window's colour, not the base colour.
    m_area->setBackgroundRole(QPalette::Window);
    m_area->viewport()->setAutoFillBackground(false);
    m_area->setWidget(content);
    // setWidget turns the content's own background on, which would paint the window's colour
    // over a card's ground: turn it off afterwards.
    content->setAutoFillBackground(false);
    layout->addWidget(m_area);
}

QSize Scroll::sizeHint() const {
    return isSnapshotLayout() ? m_content->sizeHint() : QWidget::sizeHint();
}

QSize Scroll::minimumSizeHint() const {
    // Like the scroll area, the fixed frame may be smaller than its content.
    return isSnapshotLayout() ? QSize(0, 0) : QWidget::minimumSizeHint();
}

bool Scroll::event(QEvent* event) {
    // The content asks for a new size (text changed, a child shown) by posting a layout
    // request to its parent, which has no layout to answer it.
    if (event->type() == QEvent::LayoutRequest && isSnapshotLayout()) {
        placeSnapshotContent();
    }
    return QWidget::event(event);
}

void Scroll::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isSnapshotLayout()) {
        placeSnapshotContent();
    }
}

void Scroll::placeSnapshotContent() {
    // What the resizable scroll area gives: the frame's width and at least its height, as far as
    // the content's own limits allow; taller content keeps its height and is cut off below.
    const int w = QLayout::closestAcceptableSize(m_content, QSize(width(), 0)).width();
    const int natural = m_content->hasHeightForWidth() ? m_content->heightForWidth(w)
                                                       : m_content->sizeHint().height();
    const QSize size =
        QLayout::closestAcceptableSize(m_content, QSize(w, std::max(height(), natural)));
    m_content->setGeometry((width() - size.width()) / 2, 0, size.width(), size.height());
}
