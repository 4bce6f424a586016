// SPDX-License-Identifier: MIT
#include "ui/station/tab_parts.h"

#include <cmath>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>

#include "ui/design/card.h"
#include "ui/design/labels.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/station/busy_spinner.h"
#include "ui/station/station_tabs_rules.h"

// Builds the widgets that the station tabs are put together from, and implements the row whose
// height depends on its width. RuledRow turns Qt's height query, resizes and layout requests into
// calls of one arrange function, so measuring and placing share the same arithmetic. TabHeading
// supplies that function by passing its children's sizes to placeHeading, and tabCard sets such a
// heading on top of the column it hands back. tabCard and listScroll write their out-parameters
// unconditionally, so callers must pass valid pointers.
QWidget* centredSpinner() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(new BusySpinner(20, page), 0, Qt::AlignCenter);
    return page;
}

namespace {

// The heading of a tab's card, placed by placeHeading.
class TabHeading : public RuledRow {
public:
    // Only `trailing` may be null; the two labels are dereferenced without a check. All children
    // move under this row because setGeometry works in the parent's coordinates.
    TabHeading(ThemedLabel* title, ElidedLabel* subtitle, QWidget* trailing, QWidget* parent)
        : RuledRow(parent), m_title(title), m_subtitle(subtitle), m_trailing(trailing) {
        for (QWidget* child :
             {static_cast<QWidget*>(title), static_cast<QWidget*>(subtitle), trailing}) {
            if (child != nullptr) {
                child->setParent(this);
            }
        }
    }

    // The width for everything on one line, with the same gap that arrange passes on. The height
    // then comes from the rule at that width, so the two always belong together.
    QSize sizeHint() const override {
        const QSizeF title = wanted(m_title);
        double width = title.width() + Space::xs + wanted(m_subtitle).width();
        if (m_trailing != nullptr) {
            width += Space::xs + wanted(m_trailing).width();
        }
        return {int(std::ceil(width)), heightForWidth(int(std::ceil(width)))};
    }
    // The subtitle is left out of the width, since it can move to a line of its own below the
    // title.
    QSize minimumSizeHint() const override {
        double width = wanted(m_title).width();
        if (m_trailing != nullptr) {
            width += Space::xs + wanted(m_trailing).width();
        }
        return {int(std::ceil(width)), heightForWidth(int(std::ceil(width)))};
    }

protected:
    double arrange(double width, bool apply) const override {
        const HeadingText title{wanted(m_title), double(QFontMetrics(m_title->font()).ascent())};
        const HeadingText subtitle{m_subtitle->text().isEmpty() ? QSizeF() : wanted(m_subtitle),
                                   double(QFontMetrics(m_subtitle->font()).ascent())};
        // isHidden rather than isVisible: the latter is also false while the heading itself is not
        // on screen yet, and a measurement made then would leave the control out.
        const QSizeF trailing =
            m_trailing != nullptr && !m_trailing->isHidden() ? wanted(m_trailing) : QSizeF();
        const HeadingPlaces places =
            placeHeading(title, subtitle, trailing, width, Space::xs, Space::xxs);
        if (apply) {
            m_title->setGeometry(places.title.toRect());
            m_subtitle->setGeometry(places.subtitle.toRect());
            if (m_trailing != nullptr) {
                m_trailing->setGeometry(places.trailing.toRect());
            }
        }
        return places.height;
    }

private:
    ThemedLabel* m_title;
    ElidedLabel* m_subtitle;
    QWidget* m_trailing;
};

}  // namespace

RuledRow::RuledRow(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The explicit limits win over the hint: a hint of 40 with a minimum of 60 gives 60, and one of
// 300 with a maximum of 200 gives 200.
QSizeF RuledRow::wanted(const QWidget* child) {
    return QSizeF(
        child->sizeHint().expandedTo(child->minimumSize()).boundedTo(child->maximumSize()));
}

// Measures without moving any child. Rounding up, 18.2 to 19, keeps the last fraction from being
// cut off.
int RuledRow::heightForWidth(int width) const {
    return int(std::ceil(arrange(width, false)));
}

bool RuledRow::event(QEvent* event) {
    // A child's size hint changed (a new subtitle, a control that grew).
    if (event->type() == QEvent::LayoutRequest) {
        // The outer layout has to ask for the height again. The children are placed here as well,
        // because a row whose size stays the same gets no resize event.
        updateGeometry();
        arrange(width(), true);
    }
    return QWidget::event(event);
}

void RuledRow::resizeEvent(QResizeEvent*) {
    arrange(width(), true);
}

Card* tabCard(const QString& title, ElidedLabel** subtitle, QVBoxLayout** body, QWidget* trailing) {
    auto* card = new Card(Card::kDefaultPadding, true);
    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Space::s));
    auto* heading = new ThemedLabel(title, TypeScale::headline(), TextRole::Primary, content);
    // One line at most; it gives way to a line of its own rather than lose its end.
    *subtitle = new ElidedLabel(QString(), TypeScale::callout(), TextRole::Dim, content);
    // The heading is the first item of the column handed back as `body`, so what callers append
    // lands below it.
    column->addWidget(new TabHeading(heading, *subtitle, trailing, content));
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
    // The rows take the viewport's width, also when the scroll bar takes some of it: they never
    // hold the list wider than what shows of it.
    list->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    area->viewport()->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // syncRows inserts at count() - 1 and relies on this stretch staying last: with no rows the
    // count is 1 and the first row goes to index 0. It also keeps a short list at the top.
    column->addStretch(1);
    area->setWidget(list);
    list->setAutoFillBackground(false);  // setWidget turns it on; the card's ground shows through
    *rows = column;
    return area;
}

QLabel* problemLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    // A message containing markup characters is shown literally instead of being interpreted.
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
