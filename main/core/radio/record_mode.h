// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <optional>

#include <QString>

// How an audio recording splits into clips; the raw value is the label.
enum class RecordMode { transmissions, continuous };

inline constexpr std::array<RecordMode, 2> kAllRecordModes{RecordMode::transmissions,
                                                           RecordMode::continuous};

// "Each transmission" or "Everything".
QString rawValue(RecordMode mode);
// One or two sentences of help shown beside the choice.
QString explanation(RecordMode mode);
// Exactly one of the raw values; none for any other text.
std::optional<RecordMode> recordModeFromRaw(const QString& raw);
