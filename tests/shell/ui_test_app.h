// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>

#include "shell/design_system.h"

// One QApplication for a widget test program, on the offscreen platform, with the design system
// installed (bundled fonts, Fusion, light theme unless a test switches it).
inline QApplication& uiTestApp() {
    static int argc = 1;
    static char name[] = "sondrelix-ui-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QApplication(argc, argv);
        installDesignSystem(*a);
        return a;
    }();
    return *app;
}
