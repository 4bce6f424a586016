// SPDX-License-Identifier: MIT
#pragma once

#include "ui/shell/app_context.h"

class QWidget;

// Builds the widget of one screen for the detail column. The window builds a fresh one on every
// change of screen, so a screen's own state starts over each time it is shown.
QWidget* makeScreen(const Screen& screen, const AppContext& context, QWidget* parent);
