// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include "ui/shell/screen_rules.h"

class ActivityLog;
class BookmarkStore;
class Library;
class RadioEngine;
class SpectrumShareSettings;
class StationStore;
class Transcriber;

// The application's long-lived shared objects, as every window and screen sees them. The
// application owns them for the life of the process; a screen only reads them and calls their
// operations. A store that this build does not have yet is null.
struct AppContext {
    RadioEngine* radio = nullptr;
    BookmarkStore* bookmarks = nullptr;
    ActivityLog* activityLog = nullptr;
    Library* library = nullptr;
    Transcriber* transcriber = nullptr;
    SpectrumShareSettings* share = nullptr;
    StationStore* stations = nullptr;

    // Selects a screen in the window that built the screen.
    std::function<void(const Screen&)> show;
};
