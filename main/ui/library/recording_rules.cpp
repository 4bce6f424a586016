// SPDX-License-Identifier: MIT
#include "ui/library/recording_rules.h"

#include <algorithm>

#include <QDir>

#include "core/common/formatters.h"
#include "core/radio/presets.h"
#include "ui/library/library_rules.h"

namespace RecordingRules {

namespace {

// Turns a Recording into the texts, icon choice and rectangles that a list row and a detail pane
// show. Nothing here keeps state: each answer depends on the arguments and, for dates and times,
// on the computer's time zone. statusLine settles which of several competing facts gets the row's
// one line and falls back on subtitle; rowLayout places each part from the row's width alone, so
// painting and hit testing can call it separately and agree. playheadX and seekTime are inverses
// for ordinary widths and durations, and have to be changed together.
const QString kDot = QStringLiteral(" \u00B7 ");

}  // namespace

QString subtitle(const Recording& recording, const QLocale& locale) {
    const QString time = formatShortTime(recording.started.toLocalTime().time(), locale);
    // The trigger is looked at before the kind, so a scheduled band recording reads "scheduled"
    // and its mode, not "whole band". Only manual recordings go on to the check of the kind.
    switch (recording.trigger) {
        case Recording::Trigger::transmission:
            return time + kDot + QStringLiteral("transmission") + kDot
                   + recording.mode.friendlyName();
        case Recording::Trigger::schedule:
            return time + kDot + QStringLiteral("scheduled") + kDot + recording.mode.friendlyName();
        case Recording::Trigger::manual:
            break;
    }
    if (recording.kind == Recording::Kind::band) {
        return time + QStringLiteral(" \u00B7 whole band, ") + formatMHz(recording.sampleRate, 1)
               + QStringLiteral(" wide");
    }
    return time + kDot + recording.mode.friendlyName();
}

StatusLine statusLine(const Recording& recording, bool transcribing, bool missing,
                      const QLocale& locale) {
    // The order is the priority. A running transcription hides everything else, and a missing file
    // hides even a good transcript.
    if (transcribing) {
        return {StatusLine::Kind::transcribing, QStringLiteral("Transcribing\u2026")};
    }
    if (missing) {
        return {StatusLine::Kind::missing, QString::fromLatin1(kMissingText)};
    }
    // A transcript of "  " is present but has no words, so it stops here and never reaches the
    // quotes below.
    if (recording.transcript && !transcriptHasWords(recording)) {
        return {StatusLine::Kind::noWords, QString::fromLatin1(kNoWordsText)};
    }
    if (recording.transcript) {
        return {StatusLine::Kind::transcript,
                QStringLiteral("\u201C") + *recording.transcript + QStringLiteral("\u201D")};
    }
    return {StatusLine::Kind::subtitle, subtitle(recording, locale)};
}

bool transcriptHasWords(const Recording& recording) {
    // False both for no transcript and for a blank one; a caller that must tell them apart checks
    // the optional as well, as statusLine does.
    return recording.transcript && !recording.transcript->trimmed().isEmpty();
}

QString transcriptCaption(std::optional<Recording::TranscriptState> state) {
    using State = Recording::TranscriptState;
    // No state at all is treated as done, and both give the "not yet" text. The switch has no
    // default, so a compiler can warn about a state added later without a text.
    switch (state.value_or(State::done)) {
        case State::done:
            return QStringLiteral("Not transcribed yet.");
        case State::noSpeech:
            return QStringLiteral(
                "No words could be made out. Radio speech is often too noisy or clipped; try "
                "again after adjusting the squelch.");
        case State::failed:
            return QStringLiteral("This recording couldn't be read.");
        case State::denied:
            return QStringLiteral("Speech recognition is turned off for Sondrelix.");
        case State::unavailable:
            return QStringLiteral(
                "On-device speech recognition isn't available for this computer's language.");
    }
    return QStringLiteral("Not transcribed yet.");
}

std::optional<QString> transcribeButtonTitle(const Recording& recording, bool transcribing) {
    if (transcribing) {
        return std::nullopt;
    }
    return recording.transcript ? QStringLiteral("Again") : QStringLiteral("Transcribe");
}

Icon icon(const Recording& recording) {
    const QString bandId = recording.presetID.value_or(QString());
    if (recording.kind == Recording::Kind::band) {
        return {QStringLiteral("square.stack.3d.down.right"), true, bandId};
    }
    // An id without a preset gives null and falls back to the waveform symbol; the id is still
    // passed on for the colour.
    const ListenPreset* preset = Presets::byID(bandId);
    return {preset != nullptr ? preset->symbol : QStringLiteral("waveform"), false, bandId};
}

std::optional<Recording> saveEdits(const Recording& recording, const QString& title,
                                   const QString& notes) {
    // With "Tower" stored and the title field emptied, unchanged notes give nothing to save;
    // changed notes give a copy still titled "Tower".
    if (notes == recording.notes && (title == recording.title || title.isEmpty())) {
        return std::nullopt;
    }
    Recording copy = recording;
    copy.notes = notes;
    if (!title.isEmpty()) {
        copy.title = title;
    }
    return copy;
}

double playheadX(double time, double duration, double width) {
    // The floor keeps a zero duration from dividing by zero. At 3 s of 12 s in a width of 84 the
    // playhead is at 21; a time past the end lands past the width.
    return time / std::max(duration, 0.01) * width;
}

double seekTime(double x, double width, double duration) {
    // Written as a negation so that NaN is caught along with zero and negative widths.
    if (!(width > 0)) {
        return 0;
    }
    return x / width * duration;
}

QString detailCaption(const Recording& recording, const QLocale& locale) {
    const QDateTime local = recording.started.toLocalTime();
    // The abbreviated date ("16 Dec 2026") and the standard time.
    const QString date = locale.toString(local.date(), QStringLiteral("d MMM yyyy"));
    const QString time = formatShortTime(local.time(), locale);
    return date + QStringLiteral(" at ") + time + kDot + formatMHz(recording.frequency, 4) + kDot
           + recording.mode.friendlyName();
}

QString fileLine(const Recording& recording) {
    return LibraryRules::fileSizeText(recording.bytes) + kDot + recording.fileName;
}

RowLayout rowLayout(double width) {
    // Laid out from the right edge inwards, and the text gets what is left. For a width of 400:
    // play starts at 364, duration at 300, thumbnail at 204 and text at 56, which leaves 204 - 8 -
    // 56 = 140 for the text. At 260 or less the text width is 0.
    constexpr double kPad = 8, kGap = 12, kContent = 36, kPlay = 28;
    RowLayout l;
    l.background = QRectF(0, 0, width, RowLayout::kRowHeight);
    l.icon = QRectF(kPad, kPad, kContent, kContent);
    l.play = QRectF(width - kPad - kPlay, kPad + (kContent - kPlay) / 2, kPlay, kPlay);
    l.duration = QRectF(l.play.left() - kGap - 52, kPad, 52, kContent);
    l.thumbnail = QRectF(l.duration.left() - kGap - 84, kPad + 4, 84, 28);
    const double textLeft = l.icon.right() + kGap;
    // The spacer before the thumbnail is at least 8; the text never gets a negative width.
    const double textWidth = std::max(0.0, l.thumbnail.left() - 8 - textLeft);
    l.title = QRectF(textLeft, kPad + 1.5, textWidth, 17);
    l.status = QRectF(textLeft, l.title.bottom() + 2, textWidth, 14);
    return l;
}

QString rateLabel(float rate) {
    // 1.5 is exact in a float, so comparing with == is sound. Other rates are cut to whole
    // numbers, so a new fractional choice in kRates needs its own case.
    if (rate == 1.5f) {
        return QStringLiteral("1.5\u00D7");
    }
    return QStringLiteral("%1\u00D7").arg(static_cast<int>(rate));
}

QString exportedUnshown(const QString& saved, const QString& path) {
    return saved + QStringLiteral(". Nothing on this computer opens folders; the file is ")
           + QDir::toNativeSeparators(path);
}

}  // namespace RecordingRules
