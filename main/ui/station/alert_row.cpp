// SPDX-License-Identifier: MIT
#include "ui/station/alert_row.h"

#include <cmath>

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/common/formatters.h"
#include "ui/design/labels.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/station/station_tabs_rules.h"

// Shows one alert as a symbol, a title above a wrapping body, and an age, with a thin line along
// the bottom. The constructor creates the parts empty and setModel fills them, so an existing row
// can be given another alert without being rebuilt. The age is worked out when setModel runs and
// stays at that text until the next call.
AlertRow::AlertRow(const StationAlert& alert, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, int(Space::xs), 0, int(Space::xs));
    row->setSpacing(int(Space::s));
    m_symbol =
        new SymbolView(QString(), 13, QSizeF(18, 18), TextRole::Primary, IconWeight::Regular, this);
    m_symbol->setColor(Theme::current().amber);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    m_title = new ThemedLabel(QString(), TypeScale::bodyStrong(), TextRole::Primary, this);
    m_body = new ThemedLabel(QString(), TypeScale::callout(), TextRole::Dim, this);
    m_body->setWordWrap(true);
    text->addWidget(m_title);
    text->addWidget(m_body);
    row->addLayout(text, 1);
    m_age = new ThemedLabel(QString(), TypeScale::caption(), TextRole::Dim, this);
    row->addWidget(m_age, 0, Qt::AlignTop);
    setModel(alert);
}

void AlertRow::setModel(const StationAlert& alert) {
    m_alert = alert;
    m_symbol->setSymbol(alertSymbol(alert.title));
    m_title->setText(alert.title);
    m_body->setText(alert.body);
    // The time is in seconds, so 1700000000.5 becomes 1700000000500 ms. NaN, infinity and anything
    // from 1e13 up give an empty age; the bound keeps the product under 1e16, well within qint64,
    // as converting an out-of-range double is undefined.
    m_age->setText(std::isfinite(alert.t) && std::abs(alert.t) < 1e13 ? relativeTime(
                       QDateTime::fromMSecsSinceEpoch(qint64(alert.t * 1000), Qt::UTC))
                                                                      : QString());
}

QString AlertRow::symbol() const {
    return m_symbol->symbol();
}

void AlertRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(themeFor(this).stroke, 1));
    // A 1-wide pen centred half a pixel up covers just the last row: at height 40, from 39 to 40.
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}
