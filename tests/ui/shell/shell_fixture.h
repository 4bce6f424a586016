// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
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
        // A test program that made its own (another screen) keeps it.
        if (auto* made = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            return made;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The layout audit notes each cut text, so a test may ask it.
        qputenv("SONDRELIX_LAYOUT_AUDIT", "");
        auto* a = new QApplication(argc, argv);
        installDesignSystem(*a);
        return a;
    }();
    return *app;
}

// What a test changes of the application makeShellApp() makes.
struct ShellAppParts {
    // The platform's own sound output instead of a silent one.
    bool platformSound = false;
    // Where the stations' keys are kept; null: a file in the support folder.
    std::unique_ptr<TokenVault> tokens;
    std::chrono::milliseconds signalQuitLimit = SondrelixApp::kSignalQuitLimit;
};

// The application on an engine with silent audio, no hot-plug monitor and a small ring, and a
// station store that neither browses the network nor asks for the keyring.
inline std::unique_ptr<SondrelixApp> makeShellApp(ShellAppParts parts = {}) {
    shellTestApp();
    RadioEngine::Environment env;
    if (!parts.platformSound) {
        env.audioBackend = std::make_unique<NullAudioBackend>();
    }
    env.startPlugMonitor = false;
    env.ringFloats = 1u << 20;
    SondrelixApp::Options options;
    options.radio = std::make_unique<RadioEngine>(std::move(env));
    options.crashCheckDelayMs = 60'000;
    options.signalQuitLimit = parts.signalQuitLimit;
    StationStore::Setup stations;
    stations.discovery = false;
    stations.tokens = parts.tokens ? std::move(parts.tokens)
                                   : std::make_unique<FileTokenVault>(AppPaths::support());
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
