// SPDX-License-Identifier: MIT
#include "ui/listen/record_options.h"

#include <QCheckBox>
#include <QFrame>
#include <QVBoxLayout>

#include "core/engine/radio_engine.h"
#include "core/radio/record_mode.h"
#include "ui/design/labels.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/listen/choice_row.h"
#include "ui/listen/listen_text_rules.h"

// Offers the record modes, the speech-to-text switch and the band recording as one column of
// controls. Clicks go to the engine, and its signals lead back to refresh, which sets every
// control from the engine's state. m_updating marks that pass, so that a tick set by the program
// is not sent back as a user's choice. Because it follows the signals by itself, the panel can
// stay alive while closed and still be right when shown again.
RecordOptions::RecordOptions(RadioEngine& radio, QWidget* parent)
    : QWidget(parent), m_radio(radio) {
    setFixedWidth(340);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(Space::s);
    column->addWidget(new ThemedLabel(QStringLiteral("What to record"), TypeScale::headline(),
                                      TextRole::Primary, this));
    for (RecordMode mode : kAllRecordModes) {
        auto* row = new ChoiceRow(rawValue(mode), explanation(mode), this);
        connect(row, &QAbstractButton::clicked, this, [this, mode] {
            m_radio.setRecordMode(mode);
            // Sent for every click, also on the mode already in use, so picking the same mode
            // again closes the popover too.
            Q_EMIT chosen();
        });
        // Rows are stored in the order of kAllRecordModes; refresh pairs the two lists by index
        // and relies on that.
        m_modes.push_back(row);
        column->addWidget(row);
    }
    m_transcribe = new QCheckBox(QStringLiteral("Turn speech into text"), this);
    m_transcribe->setFont(TypeScale::bodyStrong());
    column->addWidget(m_transcribe);
    auto* note = new ThemedLabel(
        QStringLiteral("Each transmission is cleaned up and transcribed on this computer, so you "
                       "can search what was said in Recordings. Nothing leaves your computer."),
        TypeScale::caption(), TextRole::Dim, this);
    note->setWordWrap(true);
    column->addWidget(note);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);
    m_band = new ChoiceRow(QString(), QString(), this);
    column->addWidget(m_band);
    // No chosen() here: ticking the box leaves the panel open.
    connect(m_transcribe, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_updating) {
            m_radio.setTranscribeClips(on);
        }
    });
    connect(m_band, &QAbstractButton::clicked, this, [this] {
        m_radio.toggleBandRecording();
        Q_EMIT chosen();
    });
    for (auto signal : {&RadioEngine::recordModeChanged, &RadioEngine::recordingAudioChanged,
                        &RadioEngine::recordingIQChanged, &RadioEngine::activityChanged,
                        &RadioEngine::transcribeClipsChanged, &RadioEngine::viewWidthChanged}) {
        connect(&m_radio, signal, this, &RecordOptions::refresh);
    }
    refresh();
}

// Gives null when no row is selected, so callers must check the result.
ChoiceRow* RecordOptions::currentChoice() const {
    for (ChoiceRow* row : m_modes) {
        if (row->isSelected()) {
            return row;
        }
    }
    return nullptr;
}

void RecordOptions::refresh() {
    m_updating = true;
    const Theme& t = themeFor(this);
    for (size_t i = 0; i < m_modes.size(); ++i) {
        m_modes[i]->setSelected(kAllRecordModes[i] == m_radio.recordMode());
        // The mode is locked while audio is being recorded.
        m_modes[i]->setEnabled(!m_radio.recordingAudio());
    }
    // setChecked emits toggled when the state changes; m_updating is still true here and holds
    // that call back from the engine.
    m_transcribe->setChecked(m_radio.transcribeClips());
    // Outside the transmissions mode the box is greyed but keeps its tick, since the setting
    // itself is not touched.
    m_transcribe->setEnabled(m_radio.recordMode() == RecordMode::transmissions);
    const bool iq = m_radio.recordingIQ();
    m_band->setSymbol(
        iq ? QStringLiteral("stop.circle.fill") : QStringLiteral("square.stack.3d.down.right"),
        iq ? t.red : t.blue);
    m_band->setTitle(iq ? QStringLiteral("Stop recording the band")
                        : QStringLiteral("Record the whole band"));
    m_band->setExplanation(listen_text::recordSizeNote(m_radio.sampleRate()));
    // Listening alone enables this row; unlike the dock's record button, a replay does not.
    m_band->setEnabled(m_radio.activity() == Activity::listening);
    m_updating = false;
}
