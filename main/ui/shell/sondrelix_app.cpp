// SPDX-License-Identifier: MIT
#include "ui/shell/sondrelix_app.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTimer>

#include "core/common/atomic_file.h"
#include "core/diagnostics/crash_reporter.h"
#include "core/diagnostics/first_run.h"
#include "core/engine/radio_engine.h"
#include "core/library/library.h"
#include "core/library/library_file.h"
#include "core/library/transcriber.h"
#include "core/platform/app_paths.h"
#include "core/platform/notifier.h"
#include "core/platform/preference_store.h"
#include "core/radio/bookmark_store.h"
#include "core/radio/radio_settings.h"
#include "core/scanner/activity_log.h"
#include "core/share/spectrum_share_settings.h"
#include "core/share/upload_schedule.h"
#include "core/station/station_store.h"
#include "ui/settings/crash_dialog_prompt.h"
#include "ui/shell/alert_banner.h"
#include "ui/shell/capture_rules.h"
#include "ui/shell/debug_capture.h"
#include "ui/shell/main_window.h"
#include "ui/shell/quit_deadline.h"
#include "ui/shell/quit_saving.h"
#include "ui/shell/sheet_hooks.h"
#include "ui/shell/updater.h"

SondrelixApp::SondrelixApp() : SondrelixApp(Options{}) {}

namespace {

Q_LOGGING_CATEGORY(lcQuit, "sondrelix.stores")

// Every file the stores write whole, beside which a kill can leave a temporary file.
QStringList storeFiles(const QString& activityPath) {
    QStringList files{Settings::filePath(), BookmarkStore::defaultFilePath(),
                      LibraryFile::defaultPath(), activityPath, PreferenceStore::defaultFilePath()};
    files += StationStore::storeFiles(AppPaths::support());
    return files;
}

}  // namespace

SondrelixApp::SondrelixApp(Options options)
    : m_deadline(std::make_unique<QuitDeadline>()),
      m_crashCheckDelayMs(options.crashCheckDelayMs),
      m_signalQuitLimit(options.signalQuitLimit) {
    AppPaths::migrateDefaults();
    CrashReporter::install();
    // Before any store opens, so that no save of this run is in flight; one listing of two
    // small folders.
    const QString activityPath =
        options.activityPath.isEmpty() ? ActivityLog::defaultPath() : options.activityPath;
    removeStaleTemporaryFiles(storeFiles(activityPath));

    m_radio = options.radio ? std::move(options.radio) : std::make_unique<RadioEngine>();
    m_bookmarks = std::make_unique<BookmarkStore>();
    m_library = std::make_unique<Library>();
    m_activityLog = std::make_unique<ActivityLog>(activityPath);
    m_transcriber = std::make_unique<Transcriber>();
    m_share = std::make_unique<SpectrumShareSettings>();
    m_updater = std::make_unique<Updater>();
    m_stations = options.stations ? std::move(options.stations) : std::make_unique<StationStore>();
    m_uploads = std::make_unique<UploadSchedule>(*m_share, *m_activityLog);

    m_context.radio = m_radio.get();
    m_context.bookmarks = m_bookmarks.get();
    m_context.activityLog = m_activityLog.get();
    m_context.library = m_library.get();
    m_context.transcriber = m_transcriber.get();
    m_context.share = m_share.get();
    m_context.stations = m_stations.get();

    if (qApp) {
        connect(qApp, &QCoreApplication::aboutToQuit, this, &SondrelixApp::terminate);
    }
    DebugCapture::setWindowList([this] {
        QList<QWidget*> list;
        for (const QPointer<MainWindow>& window : m_windows) {
            if (window) {
                list << window.data();
            }
        }
        // Dialogs and sheets come after the main windows, in no particular order.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!qobject_cast<MainWindow*>(widget) && widget->isVisible()
                && (widget->windowType() == Qt::Window || widget->windowType() == Qt::Dialog)) {
                list << widget;
            }
        }
        return list;
    });
}

SondrelixApp::~SondrelixApp() {
    for (const QPointer<MainWindow>& window : m_windows) {
        delete window.data();
    }
    terminate();
    // The engine goes first: its threads report to the log and the library until it stops.
    m_radio.reset();
}

MainWindow* SondrelixApp::openWindow(const Screen& start) {
    auto* window = new MainWindow(m_context, start, m_updater.get());
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &MainWindow::firstShown, this, [this, window] { appear(window); });
    m_windows.emplace_back(window);
    return window;
}

MainWindow* SondrelixApp::firstWindow() const {
    for (const QPointer<MainWindow>& window : m_windows) {
        if (window) {
            return window.data();
        }
    }
    return nullptr;
}

void SondrelixApp::raiseWindow() {
    MainWindow* window = firstWindow();
    if (!window) {
        window = openWindow(Screen::of(Screen::Kind::home));
        window->restoreSize();
    }
    if (window->isMinimized()) {
        window->showNormal();
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void SondrelixApp::appear(MainWindow* window) {
    ++m_appearCount;
    m_stations->start();
    m_radio->setLibrary(m_library.get());
    m_radio->setActivityLog(m_activityLog.get());
    m_radio->setTranscriber(m_transcriber.get());
    m_transcriber->setLibrary(m_library.get());
    QPointer<RadioEngine> radio(m_radio.get());
    m_activityLog->onOpenChannel = [radio](const ChannelActivity& channel) {
        if (radio) {
            radio->listen(channel);
        }
    };
    if (!m_captureStarted) {
        m_captureStarted = true;
        QPointer<MainWindow> guarded(window);
        DebugCapture::Hooks hooks;
        hooks.openSettings = [this, guarded] {
            if (guarded) {
                openSettingsSheet(guarded, m_context);
            }
        };
        hooks.showBanner = [this, guarded] {
            if (guarded && guarded->banner()) {
                guarded->banner()->take(CaptureRules::bannerAlert(m_activityLog->channels()));
            }
        };
        DebugCapture::runIfRequested(*m_radio, std::move(hooks));
    }
    QTimer::singleShot(m_crashCheckDelayMs, this, [guarded = QPointer<MainWindow>(window)] {
        checkForCrashWithDialog(guarded);
    });
    if (!m_uploads->isRunning()) {
        m_uploads->start();  // checks at once, then every hour
    } else {
        m_share->uploadIfDue(*m_activityLog, false);
    }
    if (FirstRun::shouldShow()) {
        QPointer<MainWindow> guarded(window);
        QTimer::singleShot(0, this, [this, guarded] {
            if (guarded) {
                openFirstRunGuide(guarded, m_context);
            }
        });
    }
}

void SondrelixApp::terminate() {
    if (m_terminated) {
        return;
    }
    m_terminated = true;
    // Quitting (the menu, a signal from the session) closes no window first.
    for (const QPointer<MainWindow>& window : m_windows) {
        if (window && window->isVisible()) {
            window->rememberSize();
        }
    }
    m_uploads->stop();
    m_radio->stop();
    // Stopping ends a recording: its last clip reaches the library through the main thread's
    // queue, which no event loop empties once quitting has begun. Handed over now, before the
    // stores are written, so the clip is listed and not left for the next start to recover.
    QCoreApplication::sendPostedEvents(m_radio.get(), QEvent::MetaCall);
    // Every store with changes it could not save tries once more. A quit from a signal (a
    // logout) cannot ask: what still fails is logged.
    const std::vector<StoreProblems::Report> unsaved = QuitSaving::saveBeforeQuit(
        m_context, [this](const QString& path) { m_deadline->saving(path); });
    m_deadline->saving(QString());
    for (const StoreProblems::Report& report : unsaved) {
        qCWarning(lcQuit).noquote()
            << "quitting without saving" << report.path << "-" << report.reason;
    }
}

void SondrelixApp::quitOnSignal() {
    if (m_deadline->isArmed()) {
        return;  // already quitting: the save under way is the last one
    }
    m_deadline->arm(m_signalQuitLimit);
    terminate();
    // Not quit(): that asks every window to close, and a window with unsaved changes would ask
    // a person who is not there.
    QCoreApplication::exit(0);
}
