// SPDX-License-Identifier: MIT
#include "ui/listen/record_control.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

#include "core/engine/radio_engine.h"
#include "core/radio/record_mode.h"
#include "ui/design/icons.h"
#include "ui/design/recording_dot.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"
#include "ui/listen/choice_row.h"
#include "ui/listen/listen_text_rules.h"
#include "ui/listen/record_options.h"

// Starts and stops audio recording with one button and opens a panel of recording options with
// another. A click only passes the request to the engine; the look of the button changes when the
// engine's signals come back to refresh, so it shows what the engine does and not what was asked.
// The options panel is built at its first opening and used again afterwards.
RecordControl::RecordControl(RadioEngine& radio, QWidget* parent)
    : QWidget(parent), m_radio(radio) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_record = new QPushButton(this);
    m_record->setFont(designFont(13, QFont::Normal, true));
    m_dot = new RecordingDot(m_record);
    m_dot->hide();
    m_options = new QToolButton(this);
    m_options->setAutoRaise(true);
    m_options->setIcon(Icons::icon(QStringLiteral("chevron.down")));
    m_options->setIconSize(QSize(9, 9));
    m_options->setToolTip(QStringLiteral("Recording options"));
    row->addWidget(m_record);
    row->addWidget(m_options);
    connect(m_record, &QPushButton::clicked, this, [this] { m_radio.toggleAudioRecording(); });
    connect(m_options, &QToolButton::clicked, this, &RecordControl::toggleOptions);
    for (auto signal : {&RadioEngine::recordingAudioChanged, &RadioEngine::clipsThisSessionChanged,
                        &RadioEngine::recordModeChanged, &RadioEngine::activityChanged}) {
        connect(&m_radio, signal, this, &RecordControl::refresh);
    }
    refresh();
}

void RecordControl::refresh() {
    const bool recording = m_radio.recordingAudio();
    const bool transmissions = m_radio.recordMode() == RecordMode::transmissions;
    // This sets the text afresh on each pass, which matters below: the spaces put in front while
    // recording cannot pile up.
    m_record->setText(
        listen_text::recordButtonText(recording, transmissions, m_radio.clipsThisSession()));
    if (recording) {
        m_record->setIcon(QIcon());
        m_record->setIconSize(QSize(10, 10));
        // The dot is a child widget laid over the button, outside its layout, so the leading
        // spaces keep the words clear of it.
        m_record->setText(QStringLiteral("    ") + m_record->text());
        m_dot->show();
        // Centred by hand from the size hints: a button 30 high with a dot 10 high puts it at y =
        // 10. It comes after the text and icon are set because the button's hint depends on them.
        m_dot->move(10, (m_record->sizeHint().height() - m_dot->sizeHint().height()) / 2);
    } else {
        m_dot->hide();
        // Red as long as the button can record; greyed like its text when it cannot.
        m_record->setIcon(Icons::icon(QStringLiteral("record.circle"),
                                      Icons::IconColors{themeFor(this).red, {}, {}}));
        m_record->setIconSize(QSize(14, 14));
    }
    const auto a = m_radio.activity();
    m_record->setEnabled(a == Activity::listening || a == Activity::replaying);
    m_record->setToolTip(explanation(m_radio.recordMode()));
}

void RecordControl::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The record symbol's red differs between the light and the dark theme.
    if (event->type() == QEvent::PaletteChange) {
        // refresh changes texts and icons but no palette, so it does not set off this event again.
        refresh();
    }
}

void RecordControl::toggleOptions() {
    if (m_popover != nullptr && m_popover->isVisible()) {
        m_popover->close();
        return;
    }
    // The pointer is a QPointer and turns null if the popover is destroyed; the panel is then
    // built anew instead of a dead one being opened.
    if (m_popover == nullptr) {
        m_popover = new Popover(m_options, PopoverEdge::above);
        auto* options = new RecordOptions(m_radio);
        m_popover->setContent(options);
        m_popover->setFocusPick([options] { return options->currentChoice(); });
        connect(options, &RecordOptions::chosen, m_popover, &QWidget::close);
    }
    m_popover->open();
}
