// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QList>

class QWidget;
class RadioEngine;

// The scripted capture: with SONDRELIX_DEBUG_SHOT naming an image path, the program brings itself
// into the state the SONDRELIX_DEBUG_* variables describe, lets it settle, prints its table views,
// window sizes and (with SONDRELIX_LAYOUT_AUDIT) the layout verdict, saves a PNG of every shown
// window, stops the radio and quits. The images are drawn by the program itself; with
// SONDRELIX_DEBUG_SCREENCAPTURE on an X server, ImageMagick's import takes the main window from
// the screen instead (where it cannot, the run says why on standard error and draws them).
// SONDRELIX_DEBUG_SIZE_FROM gives a size the window takes before SONDRELIX_DEBUG_SIZE, so that
// the shot shows the layout after a resize. SONDRELIX_DEBUG_SHEET=settings opens the settings
// sheet over the window, and SONDRELIX_DEBUG_BANNER brings the alert banner in just before the
// verdict (it would hide itself during a long settle pause).
namespace DebugCapture {

// What the run asks of the application besides the engine.
struct Hooks {
    std::function<void()> openSettings;
    std::function<void()> showBanner;
};

// The shown windows in the order the capture numbers them; set by the application.
void setWindowList(std::function<QList<QWidget*>()> windows);

// Starts the run when SONDRELIX_DEBUG_SHOT is set (even empty) and returns at once; does nothing
// otherwise. Once per process.
void runIfRequested(RadioEngine& radio, Hooks hooks = {});

}  // namespace DebugCapture
