// SPDX-License-Identifier: MIT
#include "ui/listen/sound_control.h"

#include <QPainter>

#include "core/engine/radio_engine.h"
#include "ui/design/icons.h"
#include "ui/design/theme.h"
#include "ui/listen/sound_panel.h"

// Opens and closes a sound panel from one button and paints a dot beside the icon when the
// engine's settings are not flat. A click reaches togglePanel(), which builds the popover on first
// use and keeps it for later openings. No sound state is copied here: a settings change just
// requests a repaint, and paintEvent() then asks showsDot() again.
SoundControl::SoundControl(RadioEngine& radio, QWidget* parent)
    : QPushButton(parent), m_radio(radio) {
    setIcon(Icons::icon(QStringLiteral("slider.vertical.3")));
    setIconSize(QSize(16, 16));
    setToolTip(QStringLiteral("Sound: tone, low cut and noise reduction"));
    connect(this, &QPushButton::clicked, this, &SoundControl::togglePanel);
    connect(&m_radio, &RadioEngine::audioSettingsChanged, this, qOverload<>(&QWidget::update));
}

bool SoundControl::showsDot() const {
    return !m_radio.audioSettings().isFlat();
}

void SoundControl::togglePanel() {
    if (m_popover != nullptr && m_popover->isVisible()) {
        m_popover->close();
        return;
    }
    if (m_popover == nullptr) {
        m_popover = new Popover(this, PopoverEdge::above);
        m_popover->setContent(new SoundPanel(m_radio));
    }
    m_popover->open();
}

void SoundControl::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    if (!showsDot()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeFor(this).accent);
    // The icon is 16 wide, so 8 reaches its edge and 3 goes past it: a 40 by 40 button puts the
    // centre at (31, 11.5).
    const QPointF c(width() / 2.0 + 8 + 3, height() / 2.0 - 8 - 3 + 2.5);
    painter.drawEllipse(c, 2.5, 2.5);
}
