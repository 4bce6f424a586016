// SPDX-License-Identifier: MIT
#pragma once

// The texts the contribution screen shows about sharing: the status line under "Contribute to the
// map" and what "Send now" says when it sends nothing. Pure functions.

#include <cstdint>
#include <optional>

#include <QDateTime>
#include <QString>

#include "core/share/spectrum_share_settings.h"

// What the status line depends on.
struct ShareState {
    bool enabled = false;
    bool gridValid = false;
    QString sharedGrid;
    bool hasEndpoint = false;
    bool uploading = false;
    std::optional<QString> lastError;
    std::optional<QDateTime> lastUpload;

    static ShareState of(const SpectrumShareSettings& share);
};

struct ShareStatus {
    // How the line is coloured: an error or a state that needs the user (amber), sharing on
    // (teal), or off (dim).
    enum class Tone { attention, on, off };

    QString text;
    Tone tone = Tone::off;

    friend bool operator==(const ShareStatus&, const ShareStatus&) = default;
};

// The first rule that matches: off; on with an invalid square (nothing can go out, so it never
// says "On"); no map server; sending; the last error; a 4-character square; never sent; the
// last upload's age. A recorded error keeps the line amber, also while sharing is off.
ShareStatus shareStatus(const ShareState& state,
                        const QDateTime& now = QDateTime::currentDateTime());

// Why a check started no upload, for "Send now"; empty when it started one.
QString sendNowText(SpectrumShareSettings::Check check);

// The "hours scanned" fact: one decimal below 10 hours, none from 10 up ("9.5", "12", and
// "10.0" for 9.96 hours, which is below 10).
QString hoursScannedText(std::int64_t scannedSeconds);

// Whether to suggest the last two characters of the square: sharing precisely asked for, with a
// valid square of at most 7 characters once spaces and tabs around it are removed.
bool showsPrecisionHint(const QString& grid, bool precise, bool gridValid);

// The third "Never shared" row, which follows the precision switch alone.
QString neverSharedLocationText(bool precise);
