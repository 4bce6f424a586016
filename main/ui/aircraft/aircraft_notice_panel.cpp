// SPDX-License-Identifier: MIT
#include "ui/aircraft/aircraft_notice_panel.h"

#include <algorithm>

#include <QPainter>
#include <QVBoxLayout>

#include "ui/design/empty_state.h"
#include "ui/design/labels.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"

AircraftNoticePanel::AircraftNoticePanel(QWidget* parent) : QWidget(parent) {
    setMaximumSize(kMaxWidth, kMaxHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Space::l, Space::l, Space::l, Space::l);
    m_host = new QWidget(this);
    auto* hostLayout = new QVBoxLayout(m_host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_host);
}

void AircraftNoticePanel::setNotice(const airrules::Notice& notice) {
    // EmptyState fixes its symbol at construction; a change of notice makes a new one.
    if (m_state != nullptr && m_state->symbolView() != nullptr
        && m_state->titleLabel()->text() == notice.title) {
        m_state->textLabel()->setText(notice.text);
        fitToContent();
        return;
    }
    delete m_state;
    m_state = new EmptyState(notice.symbol, notice.title, notice.text, m_host);
    m_host->layout()->addWidget(m_state);
    fitToContent();
}

void AircraftNoticePanel::fitToContent() {
    // A placeholder is usually at least 160 pt tall; inside this panel, 200 pt at most with 24 pt
    // margins, it would reach past the panel. It keeps the height of what it shows instead.
    const int inner = kMaxWidth - 2 * int(Space::l);
    m_state->setMinimumHeight(std::max(1, m_state->heightForWidth(inner)));
}

void AircraftNoticePanel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const Theme& theme = themeFor(this);
    paintRoundedPanel(painter, QRectF(rect()), Radius::medium, withOpacity(theme.ink, 0.94),
                      theme.stroke);
}
