// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QLocale>
#include <QRectF>
#include <QString>

#include "core/library/recording.h"

// What a recording's row and detail pane say and where they draw: the description line, the
// status line, the transcript captions, the icon, the playhead, and the rule for saving edits.
// Pure functions; the locale is passed in.
namespace RecordingRules {

// "<time> · transmission · Voice FM", "<time> · scheduled · …", "<time> · whole band, 2.4 MHz
// wide", "<time> · Wide FM"; the time in the locale's short form.
QString subtitle(const Recording& recording, const QLocale& locale);

// The row's second line, the first that applies: the transcriber works on it, the file is
// gone, it has a transcript (in curly quotes; one without words says so), else the subtitle.
struct StatusLine {
    enum class Kind { transcribing, transcript, noWords, missing, subtitle };
    Kind kind = Kind::subtitle;
    QString text;
};
StatusLine statusLine(const Recording& recording, bool transcribing, bool missing,
                      const QLocale& locale);

// The detail pane's transcript caption for an entry without a transcript.
QString transcriptCaption(std::optional<Recording::TranscriptState> state);
// Whether a transcript holds any words: one that is empty or only blanks (kept by an earlier
// version, or written by another program) is shown as kNoWordsText, not as empty quotes.
bool transcriptHasWords(const Recording& recording);
inline constexpr char kNoWordsText[] = "No words made out";
// The transcript button: none while the transcriber works on it, else "Again" after any
// transcript (an empty one too), "Transcribe" before.
std::optional<QString> transcribeButtonTitle(const Recording& recording, bool transcribing);

// The row's icon: band recordings a stack in blue; audio the band's symbol, or "waveform".
struct Icon {
    QString symbol;
    bool blue = false;  // false: the band's colour (Theme::color(bandId))
    QString bandId;
};
Icon icon(const Recording& recording);

// Title and notes as typed in the pane; the copy to store, or none when nothing changed. An
// empty title keeps the stored one (a title of spaces is not empty); text is never trimmed.
std::optional<Recording> saveEdits(const Recording& recording, const QString& title,
                                   const QString& notes);

// The playhead's x in a thumbnail `width` wide: time over the duration (at least 0.01 s).
double playheadX(double time, double duration, double width);
// The position a click at x asks for; not clamped, the player takes it as it is.
double seekTime(double x, double width, double duration);

// The detail's caption: "<date, time> · 145.5000 MHz · Voice FM".
QString detailCaption(const Recording& recording, const QLocale& locale);
// The detail's file line: "<size> · <file name>".
QString fileLine(const Recording& recording);
// An export's line when nothing on this computer could show the file: the line as it was, and
// where the file is, to open by hand.
QString exportedUnshown(const QString& saved, const QString& path);

// The rate picker's choices and their labels.
inline constexpr float kRates[] = {1.0f, 1.5f, 2.0f};
QString rateLabel(float rate);

// Where a list row draws, in the row's coordinates, for a row `width` wide. Rows are kRowHeight
// tall with kRowGap below; day headers kHeaderHeight.
struct RowLayout {
    static constexpr double kRowHeight = 52, kRowGap = 4, kHeaderHeight = 30;
    QRectF background;  // the highlight
    QRectF icon;
    QRectF title;
    QRectF status;
    QRectF thumbnail;
    QRectF duration;
    QRectF play;  // also the empty place of a band entry
};
RowLayout rowLayout(double width);

// The status of an entry whose file could not be found when the library last looked.
inline constexpr const char* kMissingText = "File not found";

}  // namespace RecordingRules
