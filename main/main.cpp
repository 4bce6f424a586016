// SPDX-License-Identifier: MIT
// The executable: one running program per user, the shared objects and the main window.
#include <cstdio>

#include <QApplication>
#include <QProcessEnvironment>

#include "ui/design/design_system.h"
#include "ui/shell/capture_sandbox.h"
#include "ui/shell/main_window.h"
#include "ui/shell/quit_signals.h"
#include "ui/shell/single_instance.h"
#include "ui/shell/sondrelix_app.h"

namespace {

// Without a platform plugin to talk to, QApplication would abort; say what is missing instead.
bool hasDisplay() {
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb"))
        && !platform.startsWith(QLatin1String("wayland"))) {
        return true;  // offscreen, minimal, vnc, …
    }
    return !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Prints "first paint" once the window has painted (SONDRELIX_DEBUG_FIRST_PAINT), for the launch
// benchmark that times a whole process from its start.
class FirstPaintProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            std::fputs("first paint\n", stdout);
            std::fflush(stdout);
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (!hasDisplay()) {
        std::fputs(
            "sondrelix: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not "
            "set).\n",
            stderr);
        return 2;
    }
    CaptureSandbox sandbox;
    const bool captureRun =
        sandbox.enterIfCaptureRun() || qEnvironmentVariableIsSet("SONDRELIX_DEBUG_SHOT");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sondrelix"));
    QApplication::setApplicationVersion(QStringLiteral(SONDRELIX_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("sondrelix"));

    // A capture run is a separate, throw-away program: it neither hands over to nor answers for
    // the user's running one.
    SingleInstance instance(SingleInstance::defaultName());
    if (!captureRun && instance.askRunningInstance()) {
        std::fputs("sondrelix: already running; brought its window forward.\n", stderr);
        return 0;
    }

    installDesignSystem(app);
    followSystemAppearance(app);

    // Made before the application, so that a signal while it is torn down (its last saves)
    // ends nothing early.
    QuitSignals quitSignals;
    SondrelixApp sondrelix;
    QObject::connect(&quitSignals, &QuitSignals::received, &sondrelix, &SondrelixApp::quitOnSignal);
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const Screen start = startScreen([&](const char* name) -> std::optional<QString> {
        if (!environment.contains(QLatin1String(name))) {
            return std::nullopt;
        }
        return environment.value(QLatin1String(name));
    });
    MainWindow* window = sondrelix.openWindow(start);
    // A capture run asked for one screen shoots that screen with the scene playing, not the
    // screen the activity would move to.
    if (captureRun && environment.contains(QStringLiteral("SONDRELIX_DEBUG_SCREEN"))) {
        window->setFollowsActivity(false);
    }
    if (!captureRun) {
        instance.serve([&sondrelix] { sondrelix.raiseWindow(); });
    }
    if (qEnvironmentVariableIsSet("SONDRELIX_DEBUG_FIRST_PAINT")) {
        window->installEventFilter(new FirstPaintProbe(window));
    }
    window->restoreSize();
    window->show();
    return app.exec();
}
