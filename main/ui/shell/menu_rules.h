// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include "core/radio/activity.h"

// Titles of the Radio menu's switching items, which follow the engine's state.
namespace MenuText {

// "Stop Listening" only while listening (replaying, scanning and tracking read "Listen").
QString listenItem(Activity activity);
// "Pause Scan" only while scanning.
QString scanItem(Activity activity);
QString recordItem(bool recordingAudio);

// The name "Bookmark Frequency" gives: the frequency in MHz with three decimals.
QString bookmarkName(double frequencyHz);
// What "Bookmark Frequency" says instead of adding the same bookmark again.
QString alreadyBookmarked(double frequencyHz);

}  // namespace MenuText
