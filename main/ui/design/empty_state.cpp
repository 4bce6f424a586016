// SPDX-License-Identifier: MIT
#include "ui/design/empty_state.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/design/design_geometry.h"
#include "ui/design/labels.h"
#include "ui/design/type_scale.h"

EmptyState::EmptyState(const QString& symbol, const QString& title, const QString& text,
                       QWidget* parent)
    : QWidget(parent) {
    using G = EmptyStateGeometry;
    const double box = iconBox(G::kSymbolPt);
    m_symbol = new SymbolView(symbol, G::kSymbolPt, QSizeF(box, box), TextRole::Faint,
                              IconWeight::Light, this);
    m_title = new ThemedLabel(title, TypeScale::bodyStrong(), TextRole::Dim, this);
    m_title->setAlignment(Qt::AlignHCenter);
    m_text = new ThemedLabel(text, TypeScale::callout(), TextRole::Dim, this);
    m_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_text->setWordWrap(true);
    m_text->setMaximumWidth(int(G::kTextMaxWidth));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(G::kSpacing));
    layout->addStretch(1);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    // The text gets up to 300 of the width, centred; its height follows from wrapping at the
    // width it really gets (an aligned item in a vertical box would be measured at full width).
    // The label's size policy must keep the height-for-width flag that word wrap sets: without
    // it the box measures the text at its size hint, narrower than the 300 it gets, and gives
    // it the height of more lines than it shows.
    auto* textRow = new QHBoxLayout;
    textRow->setContentsMargins(0, 0, 0, 0);
    textRow->addStretch(0);
    textRow->addWidget(m_text, 1);
    textRow->addStretch(0);
    layout->addLayout(textRow);
    layout->addStretch(1);
    setMinimumHeight(int(G::kMinHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize EmptyState::minimumSizeHint() const {
    return QWidget::minimumSizeHint().expandedTo(QSize(0, int(EmptyStateGeometry::kMinHeight)));
}
