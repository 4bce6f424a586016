// SPDX-License-Identifier: MIT
// The executable: the application's shared objects and its main window.
#include <QApplication>
#include <QProcessEnvironment>

#include "core/engine/radio_engine.h"
#include "core/platform/notifier.h"
#include "core/radio/bookmark_store.h"
#include "core/scanner/activity_log.h"
#include "ui/design/design_system.h"
#include "ui/shell/main_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    installDesignSystem(app);
    followSystemAppearance(app);

    RadioEngine radio;
    BookmarkStore bookmarks;
    ActivityLog activityLog(ActivityLog::defaultPath());

    AppContext context;
    context.radio = &radio;
    context.bookmarks = &bookmarks;
    context.activityLog = &activityLog;

    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const Screen start = startScreen([&](const char* name) -> std::optional<QString> {
        if (!environment.contains(QLatin1String(name))) {
            return std::nullopt;
        }
        return environment.value(QLatin1String(name));
    });
    MainWindow window(context, start);
    window.resize(1100, 720);
    window.show();
    const int result = app.exec();
    radio.stop();
    radio.save();
    activityLog.save();
    return result;
}
