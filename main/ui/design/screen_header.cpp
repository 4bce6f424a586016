// SPDX-License-Identifier: MIT
#include "ui/design/screen_header.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/design/audit_frame.h"
#include "ui/design/audit_text.h"
#include "ui/design/buttons.h"
#include "ui/design/info_button.h"
#include "ui/design/labels.h"
#include "ui/design/type_scale.h"

namespace {

// The title: whole where the row has room for it, else its start with an ellipsis (a station's
// name can be longer than the smallest window is wide), and then the whole title on hover.
class HeaderTitle : public ThemedLabel {
public:
    using ThemedLabel::ThemedLabel;

    bool isCut() const { return width() < sizeHint().width(); }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!isCut()) {
            ThemedLabel::paintEvent(event);
            return;
        }
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
                   elideText(QFontMetricsF(font()), text(), Qt::ElideRight, contentsRect().width(),
                             MayElide::yes));
    }
};

}  // namespace

ScreenHeader::ScreenHeader(const Fields& fields, QWidget* parent)
    : QWidget(parent), m_fields(fields), m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(kSpacing);

    auto* row = new QHBoxLayout;
    m_row = row;
    row->setSpacing(kRowSpacing);
    m_title = new HeaderTitle(fields.title, TextStyle::title2(), TextRole::Primary, this);
    // Its width is arrange()'s to give: up to the whole title, less where the row is short.
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_title->setMinimumWidth(1);
    // The status line uses the numbers face: counts and frequencies in it must not jitter.
    // A long status line is cut with an ellipsis at its end.
    m_subtitle = auditMayElide(
        new ElidedLabel(fields.subtitle, designFont(12, QFont::Normal, true), TextRole::Dim, this));
    m_subtitle->setWholeTextOnHover(true);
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

void ScreenHeader::setSubtitle(const QString& subtitle, qsizetype cuttable) {
    m_fields.subtitle = subtitle;
    m_subtitle->setText(subtitle, cuttable);
}

void ScreenHeader::setActionOn(bool on) {
    m_fields.actionOn = on;
    refreshAction();
}

void ScreenHeader::setActionDisabled(bool disabled) {
    m_fields.actionDisabled = disabled;
    refreshAction();
}

bool ScreenHeader::event(QEvent* event) {
    // A new title or status line asks for a new layout: place them for it first.
    if (event->type() == QEvent::LayoutRequest) {
        arrange();
    }
    return QWidget::event(event);
}

void ScreenHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void ScreenHeader::arrange() {
    if (width() <= 0) {
        return;
    }
    const int titleWanted = m_title->sizeHint().width();
    const int subtitleWanted = m_subtitle->sizeHint().width();
    // Everything of the row but the title and the status line: the info button, the gaps and
    // the action. The row's hint holds each of the two at its hint within its maximum.
    int rest = m_row->sizeHint().width() - std::min(titleWanted, m_title->maximumWidth());
    if (!m_subtitleBelow) {
        rest -= std::min(subtitleWanted, m_subtitle->maximumWidth()) + kRowSpacing;
    }
    const int titleRoom = std::max(0, width() - rest);
    const int subtitleRoom = titleRoom - titleWanted - kRowSpacing;
    const int subtitleLeast =
        std::min(subtitleWanted, std::max(int(kMinSubtitleWidth), m_subtitle->leastWidth()));
    const bool below = !m_subtitle->text().isEmpty() && subtitleRoom < subtitleLeast;
    if (below != m_subtitleBelow) {
        m_subtitleBelow = below;
        if (below) {
            m_row->removeWidget(m_subtitle);
            m_layout->insertWidget(1, m_subtitle);
        } else {
            m_layout->removeWidget(m_subtitle);
            m_row->insertWidget(1, m_subtitle, 0, Qt::AlignVCenter);
        }
    }
    // Each keeps to the room worked out here, so the row never has to squeeze them itself.
    const int subtitleMax = below ? QWIDGETSIZE_MAX : std::max(0, subtitleRoom);
    if (m_subtitle->maximumWidth() != subtitleMax) {
        m_subtitle->setMaximumWidth(subtitleMax);
    }
    const int titleWidth = std::min(titleWanted, titleRoom);
    if (m_title->maximumWidth() != titleWidth) {
        m_title->setMaximumWidth(titleWidth);
    }
    const QString tip = titleWidth < titleWanted ? m_title->text().toHtmlEscaped() : QString();
    if (m_title->toolTip() != tip) {
        m_title->setToolTip(tip);
    }
}

void ScreenHeader::refreshAction() {
    m_action->setSymbol(m_fields.actionOn ? m_fields.actionOnSymbol : m_fields.actionOffSymbol);
    m_action->setProminent(!m_fields.actionOn);
    m_action->setEnabled(!m_fields.actionDisabled);
}
