// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>

#include <QTimer>
#include <QWidget>

#include "core/library/recording.h"

class Exporter;
class FlowRow;
class Library;
class Player;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class RadioEngine;
class RoundIconButton;
class SegmentedPicker;
class ThemedLabel;
class Thumbnail;
class ThumbnailCache;
class TranscriptSection;
class Transcriber;
class ElidedLabel;

// The detail pane of one library entry: title and notes (edited in place), the thumbnail with
// the playhead (a click seeks), playback with its speed, replay of band entries through the
// radio, the transcript, and the actions (star, listen live, export, show in the file manager,
// the Bin). Every effect goes through the library, the player, the transcriber, the exporter or
// the engine.
//
// Notes are saved at most every 500 ms while typing, and at once when the notes lose the focus,
// another entry is shown, the pane goes or the program quits; a title is saved with Return (or
// with the notes).
class RecordingDetail : public QWidget {
    Q_OBJECT

public:
    struct Services {
        Library* library = nullptr;
        Player* player = nullptr;
        RadioEngine* radio = nullptr;        // may be null: replay and listen do nothing
        Transcriber* transcriber = nullptr;  // may be null
        ThumbnailCache* thumbnails = nullptr;
        std::function<bool(const QUuid&)> renderPending;  // may be empty
        std::function<void(const QString&)> reveal;       // shows a file in the file manager
        // Shows an exported file in the file manager, saying nothing itself; `shown` learns
        // whether anything could (the export's own line then says where the file is). Empty:
        // the desktop's file manager.
        std::function<void(const QString& path, std::function<void(bool shown)> done)> revealExport;
    };
    static constexpr int kNotesSaveMs = 500;

    RecordingDetail(Services services, QWidget* parent = nullptr);
    // Saves pending notes.
    ~RecordingDetail() override;

    // The entry shown; an entry with another id reloads the title and notes (after saving the
    // notes pending for the previous one) and clears the export line.
    void setRecording(const Recording& recording);
    const Recording& recording() const { return m_recording; }
    // Writes the title and notes as edited, when they changed.
    void saveEdits();

    QLineEdit* titleField() const { return m_title; }
    QPlainTextEdit* notesField() const { return m_notes; }
    Thumbnail* thumbnail() const { return m_thumbnail; }
    TranscriptSection* transcriptSection() const { return m_transcript; }
    RoundIconButton* playButton() const { return m_play; }
    SegmentedPicker* ratePicker() const { return m_rates; }
    ElidedLabel* fileLine() const { return m_fileLine; }
    QWidget* exportLine() const;
    QString elapsedText() const;
    QString exportMessage() const;
    QString playerMessage() const;
    // The action row's buttons by their text ("Star", "Export M4A", …); the Bin is "Bin".
    QWidget* action(const QString& text) const;

Q_SIGNALS:
    // The Bin button: the owner asks before anything is removed.
    void deleteRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    // The Bin button's symbol in the current theme's dim text colour.
    void paintBinIcon();
    void rebuildActions();
    void refresh();
    void refreshPlayback();
    void refreshReplay();
    void startExport();
    void listenLive();
    void seekAt(double x);
    void setExportMessage(const std::optional<QString>& message);
    // Scrolls the pane, when it sits in a scroll area, so that the export line shows.
    void bringExportLineIntoView();

    Services m_services;
    Recording m_recording;
    bool m_hasRecording = false;
    std::optional<QString> m_exportMessage;
    QTimer m_notesTimer;

    QLineEdit* m_title = nullptr;
    ThemedLabel* m_caption = nullptr;
    Thumbnail* m_thumbnail = nullptr;
    QWidget* m_audioRow = nullptr;
    RoundIconButton* m_play = nullptr;
    ThemedLabel* m_elapsed = nullptr;
    SegmentedPicker* m_rates = nullptr;
    QWidget* m_bandRow = nullptr;
    QWidget* m_replayButtons = nullptr;
    QWidget* m_replay = nullptr;
    QWidget* m_stopReplay = nullptr;
    ThemedLabel* m_bandDuration = nullptr;
    ThemedLabel* m_playerMessage = nullptr;
    ThemedLabel* m_bandNote = nullptr;
    TranscriptSection* m_transcript = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QWidget* m_actions = nullptr;
    FlowRow* m_flow = nullptr;
    QToolButton* m_bin = nullptr;
    ThemedLabel* m_exportLine = nullptr;
    ElidedLabel* m_fileLine = nullptr;
    Exporter* m_exporter = nullptr;
};
