// SPDX-License-Identifier: MIT
#include "ui/shell/bottom_bar.h"

#include "ui/shell/main_window.h"
#include "ui/shell/now_playing_bar.h"

// Builds the bar only if there is a radio. The bar's window is looked up whenever the screen is
// asked for; outside a MainWindow the answer is home.
QWidget* makeNowPlayingBar(const AppContext& context, QWidget* parent) {
    if (context.radio == nullptr) {
        return nullptr;
    }
    auto* bar = new NowPlayingBar(context, {}, parent);
    bar->setCurrentScreen([bar] {
        const auto* window = qobject_cast<const MainWindow*>(bar->window());
        return window != nullptr ? window->screen() : Screen::of(Screen::Kind::home);
    });
    return bar;
}
