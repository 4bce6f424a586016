// SPDX-License-Identifier: MIT
#pragma once

#include "ui/shell/app_context.h"

class QWidget;

// The widget docked under every screen in the detail column (the now-playing bar), or null when
// the build has none. The window owns what it returns.
QWidget* makeNowPlayingBar(const AppContext& context, QWidget* parent);
