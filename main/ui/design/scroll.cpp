// SPDX-License-Identifier: MIT
#include "ui/design/scroll.h"

#include <QScrollArea>
#include <QVBoxLayout>

bool snapshotLayoutRequested() {
    return qEnvironmentVariableIsSet("SONDRELIX_SNAPSHOT");
}

Scroll::Scroll(QWidget* content, QWidget* parent) : QWidget(parent), m_content(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (snapshotLayoutRequested()) {
        // A plain widget clips its children to its own frame.
        layout->addWidget(content, 0, Qt::AlignHCenter | Qt::AlignTop);
        layout->addStretch(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        return;
    }
    m_area = new QScrollArea(this);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(true);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The ground shows through: content sits on the window's colour, not the base colour.
    m_area->setBackgroundRole(QPalette::Window);
    m_area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    m_area->setWidget(content);
    layout->addWidget(m_area);
}
