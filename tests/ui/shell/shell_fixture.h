// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include "core/engine/radio_engine.h"
#include "core/platform/app_paths.h"
#include "core/platform/null_audio_backend.h"
#include "core/station/file_token_vault.h"
#include "core/station/station_store.h"
#include "ui/design/design_system.h"
#include "ui/shell/sondrelix_app.h"

// One QApplication per test program, offscreen, with the design system installed.
inline QApplication& shellTestApp() {
    static int argc = 1;
    static char name[] = "sondrelix-shell-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The layout audit notes each cut text, so a test may ask it.
        qputenv("SONDRELIX_LAYOUT_AUDIT", "");
        auto* a = new QApplication(argc, argv);
        installDesignSystem(*a);
        return a;
    }();
    return *app;
}

// The application on an engine with silent audio, no hot-plug monitor and a small ring, and a
// station store that neither browses the network nor asks for the keyring.
inline std::unique_ptr<SondrelixApp> makeShellApp() {
    shellTestApp();
    RadioEngine::Environment env;
    env.audioBackend = std::make_unique<NullAudioBackend>();
    env.startPlugMonitor = false;
    env.ringFloats = 1u << 20;
    SondrelixApp::Options options;
    options.radio = std::make_unique<RadioEngine>(std::move(env));
    options.crashCheckDelayMs = 60'000;
    StationStore::Setup stations;
    stations.discovery = false;
    stations.tokens = std::make_unique<FileTokenVault>(AppPaths::support());
    options.stations = std::make_unique<StationStore>(std::move(stations));
    return std::make_unique<SondrelixApp>(std::move(options));
}

// Runs the event loop until `done` holds or `ms` pass.
template <typename Done>
bool spinUntil(Done done, int ms = 5000) {
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    tick.start(5);
    if (!done()) {
        loop.exec();
    }
    return done();
}
