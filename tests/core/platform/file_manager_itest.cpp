// SPDX-License-Identifier: MIT
// Revealing a file against a fake FileManager1 service on a private session bus. The program
// re-runs itself under dbus-run-session (and skips when that is missing).
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "core/platform/file_manager.h"
#include "fake_file_manager.h"

namespace {

// Runs the event loop until `done` or `limitMs` have gone by.
template <typename F>
bool spinUntil(F done, int limitMs = 3000) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested first, so one that already holds returns without handling events.
    // processEvents comes back once nothing is pending; 20 ms caps a pass and is no sleep.
    while (!done() && timer.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Asked once more, so that a condition met in the last pass counts even when the time has run
    // out.
    return done();
}

// Plays the caller of the reveal functions. It notes the folders handed to the fallback opener,
// answers for that opener with openSucceeds, and keeps the outcome. An empty outcome means that
// done has not run yet, which is what the tests wait for.
struct Recorder {
    std::optional<RevealOutcome> outcome;
    std::vector<QUrl> opened;
    bool openSucceeds = true;

    // Both callbacks hold a pointer to this recorder, so it must stay where it is and outlive the
    // request.
    RevealOptions options() {
        RevealOptions o;
        o.openFolder = [this](const QUrl& url) {
            opened.push_back(url);
            return openSucceeds;
        };
        o.done = [this](RevealOutcome r) { outcome = r; };
        return o;
    }
};

// A name with blanks, "%", "#" and non-ASCII: all of it must survive as one encoded URI.
const QString kAwkward = QStringLiteral("/tmp/Sondrelix Recordings/100%#1 \u00e9t\u00e9.wav");

class RevealInFileManager : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so no fake service is built without a
        // bus.
        if (!QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "no private session bus (dbus-run-session missing)";
        }
    }
};

}  // namespace

TEST_F(RevealInFileManager, AsksTheFileManagerWithTheFileUri) {
    FakeFileManagerService fm;
    Recorder rec;
    revealInFileManager(kAwkward, rec.options());
    ASSERT_TRUE(spinUntil([&] { return rec.outcome.has_value(); }));
    EXPECT_EQ(*rec.outcome, RevealOutcome::shownInFileManager);
    EXPECT_TRUE(rec.opened.empty());
    const std::vector<QStringList> calls = fm.fake().calls();
    // One call holding one URI: a path split at its blanks or a repeated request would fail here.
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].size(), 1);
    // A blank becomes %20, "%" becomes %25, "#" becomes %23 and é its two UTF-8 bytes %C3%A9. A
    // bare "#" would start a fragment and cut the name off after "100%".
    EXPECT_EQ(calls[0][0],
              QStringLiteral("file:///tmp/Sondrelix%20Recordings/100%25%231%20%C3%A9t%C3%A9.wav"));
    EXPECT_EQ(QUrl(calls[0][0]).toLocalFile(), kAwkward);
}

TEST_F(RevealInFileManager, FallsBackToTheFolderWhenTheFileManagerCannot) {
    struct Row {
        const char* name;
        bool serviceRunning;
        bool openSucceeds;
        RevealOutcome outcome;
    };
    const Row rows[] = {
        {"error_reply",               true,  true,  RevealOutcome::folderOpened},
        {"no_service",                false, true,  RevealOutcome::folderOpened},
        {"folder_cannot_open_either", false, false, RevealOutcome::failed      },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Built inside the loop, so a row's service is gone before the next row starts; otherwise
        // no_service would find the one from error_reply.
        std::optional<FakeFileManagerService> fm;
        if (row.serviceRunning) {
            fm.emplace();
            fm->fake().refuses = true;
        }
        Recorder rec;
        rec.openSucceeds = row.openSucceeds;
        revealInFileManager(kAwkward, rec.options());
        ASSERT_TRUE(spinUntil([&] { return rec.outcome.has_value(); }));
        EXPECT_EQ(*rec.outcome, row.outcome);
        // The opener is asked once, even where it fails, and it gets the folder around the file
        // instead of the file.
        ASSERT_EQ(rec.opened.size(), 1u);
        EXPECT_EQ(rec.opened[0].toLocalFile(), QStringLiteral("/tmp/Sondrelix Recordings"));
    }
}

// A folder is opened through the file manager's ShowFolders, and by the desktop's handler when the
// file manager cannot; `failed` only when neither could, so the caller can say so.
TEST_F(RevealInFileManager, OpensAFolderAndSaysWhenNothingCould) {
    const QString folder = QStringLiteral("/tmp/Sondrelix Recordings");
    struct Row {
        const char* name;
        bool serviceRunning;
        bool serviceRefuses;
        bool openSucceeds;
        RevealOutcome outcome;
    };
    // In the first row the opener would fail, so the outcome can come from the file manager alone.
    const Row rows[] = {
        {"file_manager",         true,  false, false, RevealOutcome::shownInFileManager},
        {"handler",              false, false, true,  RevealOutcome::folderOpened      },
        {"refused_then_handler", true,  true,  true,  RevealOutcome::folderOpened      },
        {"nothing_opens_it",     false, false, false, RevealOutcome::failed            },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<FakeFileManagerService> fm;
        if (row.serviceRunning) {
            fm.emplace();
            fm->fake().refuses = row.serviceRefuses;
        }
        Recorder rec;
        rec.openSucceeds = row.openSucceeds;
        openFolderInFileManager(folder, rec.options());
        ASSERT_TRUE(spinUntil([&] { return rec.outcome.has_value(); }));
        EXPECT_EQ(*rec.outcome, row.outcome);
        if (fm) {
            // A refused request is recorded too, so refused_then_handler also counts one here.
            ASSERT_EQ(fm->fake().folderCalls().size(), 1u);
            EXPECT_EQ(fm->fake().folderCalls()[0],
                      QStringList{QStringLiteral("file:///tmp/Sondrelix%20Recordings")});
            EXPECT_TRUE(fm->fake().calls().empty());
        }
        if (row.outcome != RevealOutcome::shownInFileManager) {
            ASSERT_EQ(rec.opened.size(), 1u);
            EXPECT_EQ(rec.opened[0].toLocalFile(), folder);
        }
    }
}

TEST_F(RevealInFileManager, EmptyPathFailsWithoutAskingAnyone) {
    FakeFileManagerService fm;
    Recorder rec;
    revealInFileManager(QString(), rec.options());
    // Checked without running the event loop: an empty path must be answered before the function
    // returns.
    EXPECT_EQ(rec.outcome, RevealOutcome::failed);
    spinUntil([] { return false; }, 200);  // time for a stray call to arrive
    EXPECT_TRUE(fm.fake().calls().empty());
    EXPECT_TRUE(rec.opened.empty());
}

int main(int argc, char** argv) {
    // Comes before the application object and the first use of sessionBus(), which connects to the
    // address it finds in the environment at that moment.
    runUnderPrivateBus(argc, argv, "the file manager tests");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
