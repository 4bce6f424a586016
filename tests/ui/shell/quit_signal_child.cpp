// SPDX-License-Identifier: MIT
// The program quit_signal_itest sends signals to: the application with its quit signals wired as
// the executable wires them, on the folders of the test's environment. Once its window is up it
// adds a bookmark (on a full disk, one it cannot save) and prints "ready". With
// SONDRELIX_TEST_HANGING_SAVE set, the paired stations' save also never returns, as on a disk that
// does not answer: it prints "hanging" when the quit comes to it. SONDRELIX_TEST_QUIT_LIMIT_MS
// bounds the quit. It runs until a signal ends it.
#include <chrono>
#include <cstdio>
#include <thread>

#include <QCoreApplication>

#include "core/common/save_retry.h"
#include "core/common/store_problems.h"
#include "core/platform/app_paths.h"
#include "core/radio/bookmark_store.h"
#include "shell_fixture.h"
#include "ui/shell/main_window.h"
#include "ui/shell/quit_signals.h"

int main() {
    shellTestApp();
    // Made before the application, so that a signal during its teardown ends nothing early.
    QuitSignals quitSignals;
    ShellAppParts parts;
    if (const QString limit = qEnvironmentVariable("SONDRELIX_TEST_QUIT_LIMIT_MS");
        !limit.isEmpty()) {
        parts.signalQuitLimit = std::chrono::milliseconds(limit.toInt());
    }
    std::unique_ptr<SondrelixApp> app = makeShellApp(std::move(parts));
    QObject::connect(&quitSignals, &QuitSignals::received, app.get(), &SondrelixApp::quitOnSignal);

    SaveRetry::Registration hanging;
    if (qEnvironmentVariableIsSet("SONDRELIX_TEST_HANGING_SAVE")) {
        const QString stations = AppPaths::support() + QStringLiteral("/stations.json");
        // Only the saves of the quit wait; the retry a little after a failure does not.
        hanging = SaveRetry::shared().add(StoreProblems::Store::stations, [](bool wait) {
            if (!wait) {
                return;
            }
            std::fputs("hanging\n", stdout);
            std::fflush(stdout);
            for (;;) {
                std::this_thread::sleep_for(std::chrono::hours(1));
            }
        });
        StoreProblems::shared().saveFailed(StoreProblems::Store::stations, stations,
                                           QStringLiteral("Input/output error"));
    }

    MainWindow* window = app->openWindow(Screen::of(Screen::Kind::home));
    window->show();
    app->context().bookmarks->add(QStringLiteral("Channel 16"), 156.8e6, DemodMode::nfm, 12'500);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    const int code = QCoreApplication::exec();
    app.reset();
    return code;
}
