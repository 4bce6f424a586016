// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include "core/engine/radio_engine.h"

// Titles of the Radio menu's switching items, which follow the engine's state.
namespace MenuText {

// "Stop Listening" only while listening (replaying, scanning and tracking read "Listen").
QString listenItem(RadioEngine::Activity activity);
// "Pause Scan" only while scanning.
QString scanItem(RadioEngine::Activity activity);
QString recordItem(bool recordingAudio);

// The name "Bookmark Frequency" gives: the frequency in MHz with three decimals.
QString bookmarkName(double frequencyHz);

}  // namespace MenuText
