// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "core/library/recording.h"

class QToolButton;
class ThemedLabel;
class Transcriber;

// The detail pane's "What was said" block of an audio entry: the transcribe button (absent
// while the transcriber works on the entry), and a box with the work in progress, the
// transcript (selectable, plain text) or the caption of its state.
class TranscriptSection : public QWidget {
    Q_OBJECT

public:
    TranscriptSection(Transcriber* transcriber, QWidget* parent = nullptr);

    void setRecording(const Recording& recording);
    QToolButton* transcribeButton() const { return m_button; }
    // The text the box shows now.
    QString boxText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    Transcriber* m_transcriber;
    Recording m_recording;
    QToolButton* m_button;
    QWidget* m_box;
    QWidget* m_busyRow;
    ThemedLabel* m_text;
};
