// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>

#include "ui/shell/app_context.h"

class ActivityLog;
class BookmarkStore;
class Library;
class MainWindow;
class QuitDeadline;
class RadioEngine;
class SpectrumShareSettings;
class Transcriber;
class UploadSchedule;
class Updater;

// The application: owns every long-lived shared object for the life of the process, opens main
// windows onto them, runs the start-up actions when a window is first shown, checks the map
// upload every hour, and stops and saves the radio and the activity log when the program quits.
class SondrelixApp : public QObject {
    Q_OBJECT

public:
    // How long a quit on a signal may take, its last save included, before the process ends
    // regardless: long enough for a disk that has to spin up, short of the time a session gives
    // its programs at logout before it kills them.
    static constexpr std::chrono::milliseconds kSignalQuitLimit{10'000};

    // What tests replace: the engine (the real receiver by default) and the activity log's file.
    struct Options {
        std::unique_ptr<RadioEngine> radio;
        std::unique_ptr<StationStore> stations;  // StationStore() when null
        QString activityPath;                    // ActivityLog::defaultPath() when empty
        int crashCheckDelayMs = 1000;
        std::chrono::milliseconds signalQuitLimit = kSignalQuitLimit;
    };

    SondrelixApp();
    explicit SondrelixApp(Options options);
    ~SondrelixApp() override;

    const AppContext& context() const { return m_context; }
    RadioEngine& radio() { return *m_radio; }
    ActivityLog& activityLog() { return *m_activityLog; }
    Updater& updater() { return *m_updater; }
    StationStore& stations() { return *m_stations; }

    // A new main window on the shared objects; it deletes itself when closed.
    MainWindow* openWindow(const Screen& start);
    // The first open window, if any.
    MainWindow* firstWindow() const;
    // Brings the first window forward, opening one when none is left.
    void raiseWindow();

    // What a window's first showing does, in order; each window runs it.
    void appear(MainWindow* window);
    // The termination actions: stop the radio, save its settings and the activity log, and save
    // again every store whose last save failed; what still fails is logged.
    void terminate();
    // A quit the session asks for with a signal (a logout): nobody is there to answer a question,
    // so no window asks. The termination actions run at once, and the event loop ends with the
    // code of a quit; the whole quit, the stores' destructors included, is bounded by
    // Options::signalQuitLimit (QuitDeadline). A second signal while it runs starts nothing new.
    void quitOnSignal();

    int appearCount() const { return m_appearCount; }

private:
    // First, so that it is destroyed last: it bounds everything the other members write at quit.
    std::unique_ptr<QuitDeadline> m_deadline;
    std::unique_ptr<RadioEngine> m_radio;
    std::unique_ptr<BookmarkStore> m_bookmarks;
    std::unique_ptr<Library> m_library;
    std::unique_ptr<ActivityLog> m_activityLog;
    std::unique_ptr<Transcriber> m_transcriber;
    std::unique_ptr<SpectrumShareSettings> m_share;
    std::unique_ptr<Updater> m_updater;
    std::unique_ptr<StationStore> m_stations;
    std::unique_ptr<UploadSchedule> m_uploads;
    AppContext m_context;
    std::vector<QPointer<MainWindow>> m_windows;
    int m_crashCheckDelayMs = 1000;
    std::chrono::milliseconds m_signalQuitLimit = kSignalQuitLimit;
    int m_appearCount = 0;
    bool m_captureStarted = false;
    bool m_terminated = false;
};
