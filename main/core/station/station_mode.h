// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include "core/radio/demod_mode.h"

// Reads a station's mode text: the first mode, in DemodMode::allCases() order, whose display
// name ("Wide FM", "Voice FM", "AM", "Sideband (upper)", "Sideband (lower)") or raw value ("WFM",
// "NFM", ...) equals the text exactly (case-sensitive, untrimmed); narrow FM when none does.
DemodMode demodModeFromStationName(const QString& text);
