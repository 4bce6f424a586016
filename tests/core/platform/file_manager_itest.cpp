// SPDX-License-Identifier: MIT
// Revealing a file against a fake FileManager1 service on a private session bus. The program
// re-runs itself under dbus-run-session (and skips when that is missing); the fake is served
// from its own thread.
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/platform/file_manager.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");

class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    std::atomic<bool> refuses{false};

    std::vector<QStringList> calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(uris);
        }
        if (refuses) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show that"));
        }
    }

private:
    std::mutex m_mutex;
    std::vector<QStringList> m_calls;
};

class FileManagerFixture {
public:
    FileManagerFixture() {
        m_thread.start();
        m_fake->moveToThread(&m_thread);
        m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                              QStringLiteral("fake-file-manager"));
        EXPECT_TRUE(m_bus.registerObject(kPath, m_fake.get(), QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(m_bus.registerService(kService));
    }
    ~FileManagerFixture() {
        m_bus.unregisterService(kService);
        m_bus.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
        m_thread.quit();
        m_thread.wait();
        m_fake.reset();
    }
    FakeFileManager& fake() { return *m_fake; }

private:
    QThread m_thread;
    std::unique_ptr<FakeFileManager> m_fake = std::make_unique<FakeFileManager>();
    QDBusConnection m_bus{QString()};
};

// Runs the event loop until `done` or `limitMs` have gone by.
template <typename F>
bool spinUntil(F done, int limitMs = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

struct Recorder {
    std::optional<RevealOutcome> outcome;
    std::vector<QUrl> opened;
    bool openSucceeds = true;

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
        if (!QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "no private session bus (dbus-run-session missing)";
        }
    }
};

}  // namespace

TEST_F(RevealInFileManager, AsksTheFileManagerWithTheFileUri) {
    FileManagerFixture fm;
    Recorder rec;
    revealInFileManager(kAwkward, rec.options());
    ASSERT_TRUE(spinUntil([&] { return rec.outcome.has_value(); }));
    EXPECT_EQ(*rec.outcome, RevealOutcome::shownInFileManager);
    EXPECT_TRUE(rec.opened.empty());
    const std::vector<QStringList> calls = fm.fake().calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].size(), 1);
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
        std::optional<FileManagerFixture> fm;
        if (row.serviceRunning) {
            fm.emplace();
            fm->fake().refuses = true;
        }
        Recorder rec;
        rec.openSucceeds = row.openSucceeds;
        revealInFileManager(kAwkward, rec.options());
        ASSERT_TRUE(spinUntil([&] { return rec.outcome.has_value(); }));
        EXPECT_EQ(*rec.outcome, row.outcome);
        ASSERT_EQ(rec.opened.size(), 1u);
        EXPECT_EQ(rec.opened[0].toLocalFile(), QStringLiteral("/tmp/Sondrelix Recordings"));
    }
}

TEST_F(RevealInFileManager, EmptyPathFailsWithoutAskingAnyone) {
    FileManagerFixture fm;
    Recorder rec;
    revealInFileManager(QString(), rec.options());
    EXPECT_EQ(rec.outcome, RevealOutcome::failed);
    spinUntil([] { return false; }, 200);  // time for a stray call to arrive
    EXPECT_TRUE(fm.fake().calls().empty());
    EXPECT_TRUE(rec.opened.empty());
}

int main(int argc, char** argv) {
    // Re-run under a private session bus so the desktop's own file manager is never asked.
    if (std::getenv("SONDRELIX_PRIVATE_BUS") == nullptr) {
        const QString runner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        if (!runner.isEmpty()) {
            ::setenv("SONDRELIX_PRIVATE_BUS", "1", 1);
            std::vector<char*> args;
            const QByteArray runnerPath = runner.toLocal8Bit();
            args.push_back(const_cast<char*>(runnerPath.constData()));
            args.push_back(const_cast<char*>("--"));
            for (int i = 0; i < argc; ++i) {
                args.push_back(argv[i]);
            }
            args.push_back(nullptr);
            ::execv(runnerPath.constData(), args.data());
            perror("execv dbus-run-session");
        }
        std::fprintf(stderr, "dbus-run-session not found: the file manager tests are skipped\n");
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/sondrelix-no-bus", 1);
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "file_manager_itest.moc"
