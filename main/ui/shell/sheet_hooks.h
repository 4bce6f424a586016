// SPDX-License-Identifier: MIT
#pragma once

#include "ui/shell/app_context.h"

class QWidget;

// The settings sheet, shown window-modal over `window`.
void openSettingsSheet(QWidget* window, const AppContext& context);

// The first-run guide, shown window-modal over `window`.
void openFirstRunGuide(QWidget* window, const AppContext& context);

// "Open IQ Recording…": asks for an I/Q file and hands it to the engine.
void openIQRecording(QWidget* window, const AppContext& context);
