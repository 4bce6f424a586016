// SPDX-License-Identifier: MIT
#include "ui/shell/sheet_hooks.h"

#include <QWidget>

// Until the settings area provides its sheets these do nothing; the window's menus and the
// start-up sequence already call them at the right moments.
void openSettingsSheet(QWidget* /*window*/, const AppContext& /*context*/) {}

void openFirstRunGuide(QWidget* /*window*/, const AppContext& /*context*/) {}
