// SPDX-License-Identifier: MIT
#include "ui/design/screen_header.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/design/audit_frame.h"
#include "ui/design/buttons.h"
#include "ui/design/info_button.h"
#include "ui/design/labels.h"
#include "ui/design/type_scale.h"

ScreenHeader::ScreenHeader(const Fields& fields, QWidget* parent)
    : QWidget(parent), m_fields(fields), m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(kSpacing);

    auto* row = new QHBoxLayout;
    row->setSpacing(kRowSpacing);
    m_title = new ThemedLabel(fields.title, TextStyle::title2(), TextRole::Primary, this);
    m_title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The status line uses the numbers face: counts and frequencies in it must not jitter.
    // A long status line is cut with an ellipsis at its end.
    m_subtitle = auditMayElide(
        new ElidedLabel(fields.subtitle, designFont(12, QFont::Normal, true), TextRole::Dim, this));
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addWidget(m_subtitle, 0, Qt::AlignVCenter);
    if (!fields.info.isEmpty()) {
        m_info = new InfoButton(fields.title, fields.info, this);
        row->addWidget(m_info, 0, Qt::AlignVCenter);
    }
    row->addSpacing(kMinActionGap - kRowSpacing);
    row->addStretch(1);
    m_action = new ActionButton(fields.actionCaption, QString(), true, this);
    row->addWidget(m_action, 0, Qt::AlignVCenter);
    connect(m_action, &QAbstractButton::clicked, this, &ScreenHeader::actionTriggered);
    m_layout->addLayout(row);
    refreshAction();
    auditFrame(this, QStringLiteral("fit"), QStringLiteral("header-") + fields.title);
}

void ScreenHeader::setDetail(QWidget* detail) {
    m_layout->addWidget(detail);
}

void ScreenHeader::setSubtitle(const QString& subtitle) {
    m_fields.subtitle = subtitle;
    m_subtitle->setText(subtitle);
}

void ScreenHeader::setActionOn(bool on) {
    m_fields.actionOn = on;
    refreshAction();
}

void ScreenHeader::setActionDisabled(bool disabled) {
    m_fields.actionDisabled = disabled;
    refreshAction();
}

void ScreenHeader::refreshAction() {
    m_action->setSymbol(m_fields.actionOn ? m_fields.actionOnSymbol : m_fields.actionOffSymbol);
    m_action->setProminent(!m_fields.actionOn);
    m_action->setEnabled(!m_fields.actionDisabled);
}
