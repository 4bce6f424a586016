// SPDX-License-Identifier: MIT
#include "core/radio/record_mode.h"

// Gives each recording mode its label and help text, and turns a label back into its mode. The
// label is itself the raw value, and recordModeFromRaw compares against rawValue(), so the two
// directions cannot drift apart; rewording a label makes text kept in the old wording match
// nothing.
QString rawValue(RecordMode mode) {
    return mode == RecordMode::transmissions ? QStringLiteral("Each transmission")
                                             : QStringLiteral("Everything");
}

QString explanation(RecordMode mode) {
    return mode == RecordMode::transmissions
               ? QStringLiteral(
                   "Saves a separate clip every time someone talks, and skips the silence. Best "
                   "for aircraft, marine and two-way radio. Turns on Quiet until signal.")
               : QStringLiteral("Records everything you hear into one file until you stop.");
}

std::optional<RecordMode> recordModeFromRaw(const QString& raw) {
    for (RecordMode mode : kAllRecordModes) {
        if (rawValue(mode) == raw) {
            return mode;
        }
    }
    return std::nullopt;
}
