// SPDX-License-Identifier: MIT
// "Show Reports" and the recordings screen's "Show in file manager" on a desktop where nothing
// opens folders (run through testing/conditions/no-file-manager.sh: no file manager on the
// session bus, no launcher on the PATH). The person is told so, with the folder's path to open by
// hand, instead of a line in the log.
#include <QAbstractButton>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "../library/library_test_support.h"
#include "conditions.h"
#include "core/diagnostics/crash_reporter.h"
#include "core/library/library.h"
#include "core/platform/app_paths.h"
#include "core/platform/null_audio_backend.h"
#include "core/platform/preference_store.h"
#include "scoped_env.h"
#include "settings_test_engine.h"
#include "ui/design/buttons.h"
#include "ui/library/library_screen.h"
#include "ui/library/recording_detail.h"
#include "ui/settings/settings_sheet.h"

namespace {

// Started through CTest or by hand, the test writes only into a home of its own.
const testsupport::ScopedHome kHome;

bool nothingOpensFolders() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return qEnvironmentVariableIsSet("SONDRELIX_NO_FILE_MANAGER") && bus.isConnected()
           && !bus.interface()
                   ->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1"))
                   .value()
           && QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
}

// The message, once it is on screen.
QMessageBox* message(int limitMs = 10'000) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("noFileManager") && widget->isVisible()) {
                return qobject_cast<QMessageBox*>(widget);
            }
        }
        if (clock.elapsed() > limitMs) {
            return nullptr;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void expectSays(QMessageBox* box, const QString& folder) {
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_TRUE(box->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("Nothing on this computer opens folders")))
        << box->text().toStdString();
    EXPECT_TRUE(box->text().endsWith(QStringLiteral("\n") + folder)) << box->text().toStdString();
    box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The recordings screen on `library`, as the program has it (the desktop's file manager), shown.
std::unique_ptr<LibraryScreen> recordingsScreen(Library& library) {
    LibraryScreen::Services services;
    services.radio = &testEngine();
    services.library = &library;
    services.audio = std::make_unique<NullAudioBackend>();
    auto screen = std::make_unique<LibraryScreen>(std::move(services));
    screen->resize(1100, 720);
    screen->show();
    return screen;
}

class NoFileManager : public ::testing::Test {
protected:
    void SetUp() override {
        uiTestApp();
        SONDRELIX_REQUIRE_CONDITION(nothingOpensFolders(),
                                    "needs no-file-manager.sh: a desktop where nothing opens "
                                    "folders");
    }
};

TEST_F(NoFileManager, ShowReportsSaysWhereTheReportsAre) {
    testsupport::TempDir dir;
    PreferenceStore store(QString::fromStdString(dir.file("prefs.json")));
    SettingsSheet::Environment env;
    env.store = &store;  // the desktop's file manager, as the program has it
    SettingsSheet sheet(testEngine(), env);
    sheet.show();
    sheet.showReportsButton()->click();
    expectSays(message(), CrashReporter::folder());
    EXPECT_TRUE(QDir(CrashReporter::folder()).exists());
}

TEST_F(NoFileManager, TheRecordingsScreenSaysWhereTheRecordingsAre) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Library library(folder.filePath(QStringLiteral("library.json")), false);
    const std::unique_ptr<LibraryScreen> shown = recordingsScreen(library);
    LibraryScreen& screen = *shown;
    QAbstractButton* show = nullptr;
    for (PillButton* button : screen.findChildren<PillButton*>()) {
        if (button->accessibleName() == QStringLiteral("Show in file manager")) {
            show = button;
        }
    }
    ASSERT_NE(show, nullptr);
    show->click();
    expectSays(message(), AppPaths::recordings());
}

// An export says where its file is in its own line, once, when nothing can show it: no message box
// after every export.
TEST_F(NoFileManager, AnExportSaysWhereItsFileIsInItsOwnLine) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Library library(folder.filePath(QStringLiteral("library.json")), false);
    const Recording clip = librarytest::clipAt(folder.filePath(QStringLiteral("tower.wav")), 1.0,
                                               QStringLiteral("Tower"));
    library.add(clip);
    library.setSelection(clip.id);
    const std::unique_ptr<LibraryScreen> shown = recordingsScreen(library);
    LibraryScreen& screen = *shown;
    RecordingDetail* detail = screen.detail();
    const QString unshown = QStringLiteral("Nothing on this computer opens folders");
    // Again: the second export replaces the first's file and says the same, once.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const char* name = "Tower.m4a";
        QWidget* exportButton = detail->action(QStringLiteral("Export M4A"));
        ASSERT_NE(exportButton, nullptr);
        clickAt(exportButton, exportButton->rect().center());
        ASSERT_FALSE(detail->exportMessage().contains(unshown));
        QElapsedTimer clock;
        clock.start();
        while (!detail->exportMessage().contains(unshown) && clock.elapsed() < 30'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        const QString file = AppPaths::downloads() + QLatin1Char('/') + QString::fromUtf8(name);
        EXPECT_EQ(detail->exportMessage(),
                  QStringLiteral("Saved to Downloads as ") + QString::fromUtf8(name)
                      + QStringLiteral(". Nothing on this computer opens folders; the file is ")
                      + file);
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_EQ(message(0), nullptr);
    }
}

}  // namespace
