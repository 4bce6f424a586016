// SPDX-License-Identifier: MIT
#include "ui/station/station_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/common/formatters.h"
#include "ui/design/buttons.h"
#include "ui/design/labels.h"
#include "ui/design/live_dot.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"

namespace {

// A wrapping label that asks for its text on one line: a wrapping label's own hint is a
// narrower, taller box, which wraps a short text even where the row has room.
class OneLineFirst : public ThemedLabel {
public:
    OneLineFirst(const QFont& font, QWidget* parent)
        : ThemedLabel(QString(), font, TextRole::Dim, parent) {}

    QSize sizeHint() const override {
        const int width = QFontMetrics(font()).horizontalAdvance(text()) + 1
                          + contentsMargins().left() + contentsMargins().right();
        return {width, heightForWidth(width)};
    }
};

}  // namespace

StationRow::StationRow(const StationRowModel& model, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, int(Space::xs), 0, int(Space::xs));
    row->setSpacing(int(Space::s));
    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    m_freq = new ThemedLabel(QString(), TypeScale::number(), TextRole::Primary, this);
    m_line = new ElidedLabel(QString(), TypeScale::caption(), TextRole::Dim, this);
    text->addWidget(m_freq);
    text->addWidget(m_line);
    row->addLayout(text, 1);
    // The extra gap before the trailing text gives way first in a narrow card (a list with its
    // scroll bar beside the activity tab's calls).
    row->addSpacerItem(
        new QSpacerItem(int(Space::s), 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
    m_dot = new LiveDot(Theme::current().green, this);
    row->addWidget(m_dot);
    // A call from long ago reads as a date and a time: in a narrow card the time takes a second
    // line rather than hold the row wider than its list; with room it stands on one.
    m_trailing = new OneLineFirst(designFont(11, QFont::Normal, true), this);
    m_trailing->setWordWrap(true);
    m_trailing->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_trailing);
    m_listen = new PillButton(QStringLiteral("Listen"), QStringLiteral("headphones"), this);
    row->addWidget(m_listen);
    connect(m_listen, &PillButton::clicked, this,
            [this] { Q_EMIT listenRequested(m_model.freq, m_model.mode); });
    setModel(model);
}

void StationRow::setModel(const StationRowModel& model) {
    m_model = model;
    m_freq->setText(formatMHz(model.freq, 4));
    m_line->setText(lineText());
    m_dot->setVisible(model.live);
    m_trailing->setText(model.trailing);
    update();
}

QString StationRow::lineText() const {
    return m_model.title + QStringLiteral(" · ") + m_model.detail;
}

void StationRow::paintEvent(QPaintEvent*) {
    if (!m_model.divider) {
        return;
    }
    QPainter p(this);
    p.setPen(QPen(themeFor(this).stroke, 1));
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}
