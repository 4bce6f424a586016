// SPDX-License-Identifier: MIT
#include "ui/shell/bottom_bar.h"

QWidget* makeNowPlayingBar(const AppContext& /*context*/, QWidget* /*parent*/) {
    return nullptr;
}
