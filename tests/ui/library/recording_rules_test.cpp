// SPDX-License-Identifier: MIT
// What a recording's row and detail pane say: subtitles, status lines, captions, saving edits.
#include "ui/library/recording_rules.h"

#include <clocale>

#include <gtest/gtest.h>

using namespace RecordingRules;

namespace {

// Builds Recording values in memory and checks the text, icon, edited copy or geometry that
// RecordingRules works out from them. A test takes a recording from at(), changes the fields its
// case turns on and compares the result with literals, often through a table whose row name goes
// into the failure message. The tests share kLocale and at(); the one that switches the C locale
// puts it back. kLocale is fixed so that times read 09:05 whatever the machine's own locale.
const QLocale kLocale(QLocale::English, QLocale::UnitedKingdom);

// Leaves everything but the title, notes and start time at Recording's defaults. The cases count
// on those defaults: a recording straight from here has no transcript and reads as Wide FM, as in
// 08:00 · Wide FM.
Recording at(int hour, int minute) {
    Recording r;
    r.title = QStringLiteral("Clip");
    r.notes = QStringLiteral("old notes");
    r.started = QDateTime(QDate(2026, 12, 16), QTime(hour, minute));
    return r;
}

TEST(RecordingSubtitle, ByTriggerThenKind) {
    Recording band = at(9, 5);
    band.kind = Recording::Kind::band;
    band.sampleRate = 2'400'000.0;
    Recording clip = at(21, 40);
    clip.trigger = Recording::Trigger::transmission;
    clip.mode = DemodMode::nfm;
    Recording scheduled = at(6, 0);
    scheduled.trigger = Recording::Trigger::schedule;
    // Both a schedule and a band, to show which wins: the trigger is looked at first, so the row
    // expects 06:00 · scheduled · AM with no width in it.
    scheduled.kind = Recording::Kind::band;
    scheduled.mode = DemodMode::am;
    Recording manual = at(13, 15);
    manual.mode = DemodMode::wfm;

    struct Row {
        const char* name;
        const Recording* recording;
        const char* text;
    };
    const Row rows[] = {
        {"manual_band",         &band,      "09:05 · whole band, 2.4 MHz wide"},
        {"transmission",        &clip,      "21:40 · transmission · Voice FM"},
        {"schedule_beats_kind", &scheduled, "06:00 · scheduled · AM"         },
        {"manual_audio",        &manual,    "13:15 · Wide FM"                 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(subtitle(*row.recording, kLocale), QString::fromUtf8(row.text));
    }
}

// The band's width is written with a point under any locale, as every other figure is.
TEST(RecordingSubtitle, WidthKeepsItsPointInAGermanLocale) {
    // setlocale acts on the whole process and returns null, changing nothing, when the locale is
    // absent, so the skip has nothing to undo. With German numbers in force a printf-style %.1f
    // would give 2,4 where the text needs 2.4.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "de_DE.UTF-8 locale is not installed (scripts/install-deps.sh makes it)";
    }
    Recording band = at(9, 5);
    band.kind = Recording::Kind::band;
    band.sampleRate = 2'400'000.0;
    const QString text = subtitle(band, kLocale);
    // Put back after the text is built but before it is checked, so the tests that follow run with
    // a point again.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(text, QStringLiteral("09:05 · whole band, 2.4 MHz wide"));
}

TEST(RecordingStatus, FirstThatApplies) {
    Recording plain = at(8, 0);
    Recording spoken = at(8, 0);
    spoken.transcript = QStringLiteral("roger that");
    Recording silent = at(8, 0);
    // A transcript that is set but empty differs from one left unset: this reads "No words made
    // out", while plain falls through to the subtitle.
    silent.transcript = QString();
    Recording blank = at(8, 0);
    blank.transcript = QStringLiteral("  \n");
    using Kind = StatusLine::Kind;

    struct Row {
        const char* name;
        const Recording* recording;
        bool transcribing;
        // Wins over a transcript: spoken has one, yet its row with this flag set expects "File not
        // found".
        bool missing;
        Kind kind;
        QString text;
    };
    const Row rows[] = {
        {"busy_beats_a_transcript",        &spoken, true,  false, Kind::transcribing,
         QStringLiteral("Transcribing\u2026")                                                                         },
        {"transcript_in_curly_quotes",     &spoken, false, false, Kind::transcript,
         QStringLiteral("\u201Croger that\u201D")                                                                     },
        {"empty_transcript_says_no_words", &silent, false, false, Kind::noWords,
         QStringLiteral("No words made out")                                                                          },
        {"blank_transcript_says_no_words", &blank,  false, false, Kind::noWords,
         QStringLiteral("No words made out")                                                                          },
        {"missing_file",                   &spoken, false, true,  Kind::missing,      QStringLiteral("File not found")},
        {"otherwise_the_subtitle",         &plain,  false, false, Kind::subtitle,
         QStringLiteral("08:00 \u00B7 Wide FM")                                                                       },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const StatusLine line = statusLine(*row.recording, row.transcribing, row.missing, kLocale);
        EXPECT_EQ(line.kind, row.kind);
        EXPECT_EQ(line.text, row.text);
    }
}

TEST(RecordingTranscript, OneCaptionPerState) {
    using State = Recording::TranscriptState;
    struct Row {
        // None and done share a caption. The function is given the state alone, so it cannot tell
        // whether a transcript exists.
        std::optional<State> state;
        QString caption;
    };
    const Row rows[] = {
        {std::nullopt,       QStringLiteral("Not transcribed yet.")                           },
        {State::done,        QStringLiteral("Not transcribed yet.")                           },
        {State::noSpeech,
         QStringLiteral("No words could be made out. Radio speech is often too noisy or clipped; "
                        "try again after adjusting the squelch.")                             },
        {State::failed,      QStringLiteral("This recording couldn't be read.")               },
        {State::denied,      QStringLiteral("Speech recognition is turned off for Sondrelix.")},
        {State::unavailable,
         QStringLiteral(
             "On-device speech recognition isn't available for this computer's language.")    },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state ? rawValue(*row.state) : "absent");
        EXPECT_EQ(transcriptCaption(row.state), row.caption);
    }

    Recording r = at(1, 0);
    EXPECT_EQ(transcribeButtonTitle(r, false), QStringLiteral("Transcribe"));
    r.transcript = QString();
    EXPECT_EQ(transcribeButtonTitle(r, false), QStringLiteral("Again"));
    // With the second argument true the result holds no title at all, which is not the same as an
    // empty one.
    EXPECT_FALSE(transcribeButtonTitle(r, true));
}

TEST(RecordingIcon, BandsAudioAndUnknownPresets) {
    Recording band = at(1, 0);
    band.kind = Recording::Kind::band;
    // Set to show that the kind decides: a band recording with a preset still gets the stack
    // symbol, in blue.
    band.presetID = QStringLiteral("air");
    EXPECT_EQ(icon(band).symbol, QStringLiteral("square.stack.3d.down.right"));
    EXPECT_TRUE(icon(band).blue);

    Recording unknown = at(1, 0);
    unknown.presetID = QStringLiteral("nowhere");
    EXPECT_EQ(icon(unknown).symbol, QStringLiteral("waveform"));
    EXPECT_FALSE(icon(unknown).blue);
    // An id with no preset behind it falls back to the waveform symbol but is passed on unchanged.
    EXPECT_EQ(icon(unknown).bandId, QStringLiteral("nowhere"));

    Recording none = at(1, 0);
    EXPECT_EQ(icon(none).symbol, QStringLiteral("waveform"));
    EXPECT_EQ(icon(none).bandId, QString());
}

TEST(RecordingEdits, WhatIsWritten) {
    const Recording r = at(1, 0);
    struct Row {
        const char* name;
        QString title;
        QString notes;
        std::optional<QString> storedTitle;  // none: nothing written
        QString storedNotes;
    };
    // An empty title means the title stays as it was, and with unchanged notes there is nothing
    // left to save. With new notes the old title goes along: an empty title and "new" give "Clip"
    // and "new". Two spaces are not empty, so they are stored as typed.
    const Row rows[] = {
        {"cleared_title_and_return_writes_nothing",  QString(),                 QStringLiteral("old notes"),
         std::nullopt,                                                                                                     QString()                  },
        {"nothing_changed",                          QStringLiteral("Clip"),    QStringLiteral("old notes"), std::nullopt,
         QString()                                                                                                                                    },
        {"spaces_are_a_title",                       QStringLiteral("  "),      QStringLiteral("old notes"),
         QStringLiteral("  "),                                                                                             QStringLiteral("old notes")},
        {"notes_with_an_empty_title_keep_the_title", QString(),                 QStringLiteral("new"),
         QStringLiteral("Clip"),                                                                                           QStringLiteral("new")      },
        {"notes_carry_a_pending_title",              QStringLiteral("Renamed"), QStringLiteral("new"),
         QStringLiteral("Renamed"),                                                                                        QStringLiteral("new")      },
        {"nothing_is_trimmed",                       QStringLiteral("Clip "),   QStringLiteral("old notes"),
         QStringLiteral("Clip "),                                                                                          QStringLiteral("old notes")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto saved = saveEdits(r, row.title, row.notes);
        ASSERT_EQ(saved.has_value(), row.storedTitle.has_value());
        if (saved) {
            EXPECT_EQ(saved->title, *row.storedTitle);
            EXPECT_EQ(saved->notes, row.storedNotes);
            EXPECT_EQ(saved->id, r.id);
        }
    }
}

TEST(RecordingPlayhead, DurationZeroAndClicks) {
    EXPECT_DOUBLE_EQ(playheadX(0.005, 0.0, 300), 150.0);  // time / 0.01 x width
    // 30 / 60 x 300 = 150. The arguments are time, duration, width; seekTime, the inverse, takes
    // position, width, duration, so 75 / 300 x 60 = 15.
    EXPECT_DOUBLE_EQ(playheadX(30, 60, 300), 150.0);
    EXPECT_DOUBLE_EQ(seekTime(75, 300, 60), 15.0);
    EXPECT_DOUBLE_EQ(seekTime(10, 0, 60), 0.0);  // a block not laid out yet
}

TEST(RecordingRowLayout, ColumnsLineUpAndTextNeverGoesNegative) {
    const RowLayout wide = rowLayout(420);
    // 420 - 412 leaves a margin of 8 at the right edge. From the right the columns run play,
    // duration, thumbnail, and the title ends at least 8 before the thumbnail.
    EXPECT_DOUBLE_EQ(wide.play.right(), 412);
    EXPECT_LT(wide.thumbnail.right(), wide.duration.left());
    EXPECT_LT(wide.duration.right(), wide.play.left());
    EXPECT_LE(wide.title.right() + 8, wide.thumbnail.left());
    // Taking the columns on the right away from so small a width could give a negative size for
    // the text, so both text widths have to stop at zero.
    const RowLayout narrow = rowLayout(120);
    EXPECT_GE(narrow.title.width(), 0);
    EXPECT_GE(narrow.status.width(), 0);
}

}  // namespace
