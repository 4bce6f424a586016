// SPDX-License-Identifier: MIT
// The executable: the application's shared objects and its main window.
#include <QApplication>
#include <QProcessEnvironment>
#include <QTimer>

#include "core/diagnostics/crash_reporter.h"
#include "core/engine/radio_engine.h"
#include "core/platform/notifier.h"
#include "core/radio/bookmark_store.h"
#include "core/scanner/activity_log.h"
#include "core/share/spectrum_share_settings.h"
#include "core/share/upload_schedule.h"
#include "ui/design/design_system.h"
#include "ui/settings/crash_dialog_prompt.h"
#include "ui/shell/main_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    CrashReporter::install();
    installDesignSystem(app);
    followSystemAppearance(app);

    RadioEngine radio;
    BookmarkStore bookmarks;
    ActivityLog activityLog(ActivityLog::defaultPath());
    SpectrumShareSettings share;

    AppContext context;
    context.radio = &radio;
    context.bookmarks = &bookmarks;
    context.activityLog = &activityLog;
    context.share = &share;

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
    UploadSchedule uploads(share, activityLog);
    uploads.start();
    QTimer::singleShot(1000, &window, [&window] { checkForCrashWithDialog(&window); });
    const int result = app.exec();
    radio.stop();
    radio.save();
    activityLog.save();
    return result;
}
