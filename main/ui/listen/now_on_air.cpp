// SPDX-License-Identifier: MIT
#include "ui/listen/now_on_air.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/design/labels.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"

NowOnAir::NowOnAir(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Space::s, Space::s, Space::s, Space::s);
    column->setSpacing(6);
    auto* head = new QHBoxLayout();
    head->setSpacing(Space::xs);
    head->addWidget(new MicroLabel(QStringLiteral("On air"), this));
    m_type = new ThemedLabel(QString(), TypeScale::micro(), TextRole::Accent, this);
    m_type->setContentsMargins(6, 2, 6, 2);
    head->addWidget(m_type);
    head->addStretch(1);
    column->addLayout(head);
    m_name = new ElidedLabel(QString(), TypeScale::title(), TextRole::Primary, this);
    column->addWidget(m_name);
    m_text = new ThemedLabel(QString(), TypeScale::callout(), TextRole::Dim, this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setMaximumHeight(QFontMetrics(TypeScale::callout()).lineSpacing() * 2 + 2);
    column->addWidget(m_text);
    setToolTip(QStringLiteral("Sent by the station over RDS"));
    setMinimumWidth(0);
    setMaximumWidth(380);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NowOnAir::setRds(const RDSInfo& rds) {
    const std::optional<QString> type = rds.programTypeName();
    // RDS repeats itself many times a second; an unchanged card is not repainted.
    Shown shown{type, rds.stationName, rds.radioText};
    if (m_shown == shown)
        return;
    m_shown = std::move(shown);
    m_type->setText(type.value_or(QString()));
    m_type->setVisible(type.has_value());
    m_name->setText(rds.stationName.value_or(QString()));
    m_name->setVisible(rds.stationName.has_value());
    m_text->setText(rds.radioText.value_or(QString()));
    m_text->setVisible(rds.radioText.has_value());
    update();
}

QString NowOnAir::stationName() const {
    return m_name->text();
}
QString NowOnAir::radioText() const {
    return m_text->text();
}
QString NowOnAir::programType() const {
    return m_type->text();
}

void NowOnAir::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& t = themeFor(this);
    paintRoundedPanel(painter, rect(), Radius::medium, withOpacity(t.textPrimary, 0.04), t.stroke,
                      1);
    if (m_type->isVisible()) {
        const QRectF chip = m_type->geometry();
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(t.teal, 0.14));
        painter.drawRoundedRect(chip, chip.height() / 2, chip.height() / 2);
    }
}
