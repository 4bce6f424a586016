// SPDX-License-Identifier: MIT
#include "ui/station/tab_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>

#include "ui/design/card.h"
#include "ui/design/labels.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/station/busy_spinner.h"

QWidget* centredSpinner() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(new BusySpinner(20, page), 0, Qt::AlignCenter);
    return page;
}

Card* tabCard(const QString& title, ElidedLabel** subtitle, QVBoxLayout** body, QWidget* trailing) {
    auto* card = new Card(Card::kDefaultPadding, true);
    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Space::s));
    auto* heading = new QHBoxLayout;
    heading->setSpacing(int(Space::xs));
    heading->addWidget(new ThemedLabel(title, TypeScale::headline(), TextRole::Primary, content), 0,
                       Qt::AlignBaseline);
    // One line at most: a subtitle too long for the card ends in an ellipsis rather than being
    // cut through a letter (the Busiest channels card at 760 wide).
    *subtitle = new ElidedLabel(QString(), TypeScale::callout(), TextRole::Dim, content);
    (*subtitle)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    heading->addWidget(*subtitle, 1, Qt::AlignBaseline);
    if (trailing) {
        heading->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    column->addLayout(heading);
    *body = column;
    card->setContent(content);
    return card;
}

QScrollArea* listScroll(QVBoxLayout** rows) {
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    area->setWidget(list);
    list->setAutoFillBackground(false);  // setWidget turns it on; the card's ground shows through
    *rows = column;
    return area;
}

QLabel* problemLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(TypeScale::callout());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::current().red);
    label->setPalette(palette);
    label->hide();
    return label;
}

Icons::IconColors tinted(const QColor& color) {
    Icons::IconColors colors;
    colors.normal = color;
    return colors;
}
