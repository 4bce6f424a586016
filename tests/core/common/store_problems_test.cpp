// SPDX-License-Identifier: MIT
// What the stores tell a person: a damaged file set aside (with where the copy is), and a save
// that failed, once per run of failures.
#include "core/common/store_problems.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include "core/common/atomic_file.h"
#include "core/library/iq_writer.h"
#include "core/library/library.h"
#include "core/library/sigmf_writer.h"
#include "core/platform/notifier.h"
#include "core/platform/preference_store.h"
#include "core/radio/bookmark_store.h"
#include "core/radio/radio_settings.h"
#include "core/scanner/activity_log.h"
#include "core/station/file_token_vault.h"
#include "core/station/station_store.h"
#include "file_size_limit.h"
#include "scoped_env.h"

namespace {

using Store = StoreProblems::Store;
using Kind = StoreProblems::Kind;

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "store-problems-test";
    static char* argv[] = {name, nullptr};
    static auto* instance = new QCoreApplication(argc, argv);
    return *instance;
}

// The warnings of the stores' log category, as they were written.
std::mutex g_logMutex;
QStringList g_warnings;

void captureLog(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && context.category
        && std::strcmp(context.category, "sondrelix.stores") == 0) {
        std::lock_guard lock(g_logMutex);
        g_warnings.append(message);
    }
}

class StoreReports : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        StoreProblems::shared().takePending();
        m_previousHandler = qInstallMessageHandler(&captureLog);
        forgetWarnings();
    }
    void TearDown() override { qInstallMessageHandler(m_previousHandler); }

    static QStringList warnings() {
        std::lock_guard lock(g_logMutex);
        return g_warnings;
    }
    static void forgetWarnings() {
        std::lock_guard lock(g_logMutex);
        g_warnings.clear();
    }
    QString folder() const { return QString::fromStdString(m_dir.path()); }

    testsupport::TempDir m_dir;
    QtMessageHandler m_previousHandler = nullptr;
};

std::unique_ptr<StationStore> openStations(const QString& folder, PreferenceStore& preferences) {
    StationStore::Setup setup;
    setup.preferences = &preferences;
    setup.supportFolder = folder;
    setup.tokens = std::make_unique<FileTokenVault>(folder);
    setup.discovery = false;
    return std::make_unique<StationStore>(std::move(setup));
}

class QuietNotifier : public Notifier {
public:
    void requestPermission() override {}
    void post(const QString&, const QString&, double) override {}
};

const char* const kOneStation =
    R"([{"added":"2024-05-01T10:20:30Z","host":"10.0.0.7","id":"a","name":"Roof","port":8457}])";

}  // namespace

// Each store that finds its file damaged moves it aside and says so once, with where the copy
// now is; the next start finds nothing to report.
TEST_F(StoreReports, DamagedFilesAreReportedWithTheirCopy) {
    PreferenceStore stationPreferences(folder() + QStringLiteral("/station-preferences.json"));
    struct Row {
        const char* name;
        Store store;
        const char* file;
        QByteArray damaged;
        std::function<void(const QString& path)> open;
        const char* asideMark;  // what follows the file's name in the copy's
    };
    const Row rows[] = {
        {"settings with a key of the wrong type",   Store::settings,    "settings.json",
         R"({"frequency":"fast"})",                                                                                         [](const QString& path) { Settings::load(path); },         ".damaged"},
        {"preferences cut short",                   Store::preferences, "preferences.json", "{\"half\": ",
         [](const QString& path) { PreferenceStore(path).boolValue("half"); },                                                                                                         ".damaged"},
        {"bookmarks with an entry missing keys",    Store::bookmarks,   "bookmarks.json",
         R"([{"id":"x"}])",                                                                                                 [](const QString& path) { BookmarkStore store(path); },    ".damaged"},
        {"stations with a record missing its port", Store::stations,    "stations.json",
         R"([{"added":"2024-05-01T10:20:30Z","host":"h","id":"a","name":"n"}])",                                            [&](const QString& path) {
             openStations(QFileInfo(path).absolutePath(), stationPreferences);
         },                                                                                            ".damaged"},
        {"library cut off in its first record",     Store::library,     "library.json",
         R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","kind":)",                                                        [](const QString& path) { Library library(path, false); }, ".damaged"},
        {"activity log cut off",                    Store::activity,    "activity.json",    R"({"version":1,"channels":[)",
         [](const QString& path) {
             ActivityLog log(path, ActivityEnvironment{}, std::make_unique<QuietNotifier>());
         },                                                                                                                                                                            ".damaged"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = folder() + QLatin1Char('/') + QLatin1String(row.file);
        ASSERT_TRUE(writeFileAtomically(path, row.damaged));
        row.open(path);

        const std::vector<StoreProblems::Report> reports = StoreProblems::shared().takePending();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].kind, Kind::setAside);
        EXPECT_EQ(reports[0].store, row.store);
        const QString copy = reports[0].path;
        EXPECT_TRUE(copy.startsWith(path + QLatin1String(row.asideMark))) << copy.toStdString();
        EXPECT_EQ(readWholeFile(copy), row.damaged);
        ASSERT_EQ(warnings().size(), 1);
        EXPECT_TRUE(warnings().constFirst().contains(copy));

        row.open(path);
        EXPECT_TRUE(StoreProblems::shared().takePending().empty());
        EXPECT_EQ(warnings().size(), 1);
        forgetWarnings();
    }
}

// A store whose saves fail (here: a file size limit, as a full disk) says so once however often
// it fails; its next save that succeeds writes everything it holds and ends the failure, so that
// a new failure is reported again.
TEST_F(StoreReports, AFailedSaveIsReportedOnceUntilASaveSucceeds) {
    PreferenceStore stationPreferences(folder() + QStringLiteral("/station-preferences.json"));
    std::unique_ptr<BookmarkStore> bookmarks;
    std::unique_ptr<StationStore> stations;
    std::vector<std::unique_ptr<IQWriter>> recordings;
    const QString bookmarksFile = folder() + QStringLiteral("/bookmarks.json");
    const auto recording = [this](int i) {
        return folder() + QStringLiteral("/rec %1.sigmf-data").arg(i);
    };
    struct Row {
        const char* name;
        Store store;
        QString file;  // what a failed save names
        std::function<void()> open;
        std::function<void(int)> change;
        // After changes 0 ... n - 1, the last of which was saved.
        std::function<void(int n)> checkSaved;
    };
    const Row rows[] = {
        {"bookmarks",               Store::bookmarks,         bookmarksFile,
         [&] { bookmarks = std::make_unique<BookmarkStore>(bookmarksFile); },
         [&](int i) {
             bookmarks->add(QStringLiteral("B%1").arg(i), 100e6 + i, DemodMode::nfm, 12.5e3);
         },            [&](int n) {
             // The list the failed saves did not get to the disk is there in full.
             EXPECT_EQ(BookmarkStore(bookmarksFile).items().size(), n);
         }           },
        {"stations",                Store::stations,          folder() + QStringLiteral("/stations.json"),
         [&] {
             ASSERT_TRUE(
                 writeFileAtomically(folder() + QStringLiteral("/stations.json"), kOneStation));
             stations = openStations(folder(), stationPreferences);
         },                                                                                                       [&](int i) {
             stations->rename(stations->stations().constFirst(), QStringLiteral("Mast %1").arg(i));
         }, [&](int n) {
             EXPECT_EQ(openStations(folder(), stationPreferences)->stations().constFirst().name,
                       QStringLiteral("Mast %1").arg(n - 1));
         }},
        {"band recording metadata", Store::recordingMetadata, SigMF::metaPath(recording(0)),               [] {},
         [&](int i) {
             // A short recording, made whole: its metadata is tried when it starts and, beside
             // samples, once more when it is closed; only that last failure is reported.
             recordings.push_back(IQWriter::create(recording(i), 2.4e6, 100e6));
             const float pair[2] = {0.5f, -0.5f};
             recordings.back()->write(pair, 2);
             recordings.back()->close();
         },            [&](int n) {
             // The two made while nothing fitted say so by their missing metadata.
             for (int i = 0; i < n; ++i) {
                 EXPECT_EQ(QFile::exists(SigMF::metaPath(recording(i))), i >= 2) << i;
             }
         }           },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StoreProblems& problems = StoreProblems::shared();
        row.open();
        {
            const testsupport::FileSizeLimit full(16);
            ASSERT_TRUE(full.isActive());
            row.change(0);
            row.change(1);
        }
        const std::vector<StoreProblems::Report> reports = problems.takePending();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].kind, Kind::saveFailed);
        EXPECT_EQ(reports[0].store, row.store);
        EXPECT_EQ(reports[0].path, row.file);
        EXPECT_EQ(reports[0].reason, qt_error_string(EFBIG));
        EXPECT_TRUE(problems.isFailing(row.store));
        EXPECT_EQ(warnings().size(), 1);

        row.change(2);
        EXPECT_FALSE(problems.isFailing(row.store));
        EXPECT_TRUE(problems.takePending().empty());
        row.checkSaved(3);

        {
            const testsupport::FileSizeLimit full(16);
            row.change(3);
        }
        EXPECT_EQ(problems.takePending().size(), 1u);
        EXPECT_EQ(warnings().size(), 2);
        row.change(4);
        EXPECT_FALSE(problems.isFailing(row.store));
        forgetWarnings();
    }
}

// A failure that saves again before anyone took its report is withdrawn: nothing stale waits.
TEST_F(StoreReports, ARecoveredFailureLeavesNothingWaiting) {
    StoreProblems& problems = StoreProblems::shared();
    problems.saveFailed(Store::bookmarks, QStringLiteral("/x/bookmarks.json"),
                        QStringLiteral("No space left on device"));
    problems.setAside(Store::settings, QStringLiteral("/x/settings.json.damaged"));
    problems.saved(Store::bookmarks);
    EXPECT_EQ(
        problems.takePending(),
        (std::vector<StoreProblems::Report>{
            {Kind::setAside, Store::settings, QStringLiteral("/x/settings.json.damaged"), {}}
    }));
}

// Stores report from their own threads (a band recording's metadata from the DSP thread, a
// remote recording's from its stream thread) while the window takes the reports: none is lost or
// taken twice, and the signals arrive on the main thread.
TEST_F(StoreReports, ReportsFromOtherThreadsArriveWhole) {
    StoreProblems& problems = StoreProblems::shared();
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::atomic<int> running{kThreads};
    int setAsideTaken = 0;
    int signalsOffMain = 0;
    QObject receiver;
    QObject::connect(&problems, &StoreProblems::reported, &receiver,
                     [&] { signalsOffMain += QThread::currentThread() != app().thread(); });
    const auto take = [&] {
        for (const StoreProblems::Report& report : problems.takePending()) {
            setAsideTaken += report.kind == Kind::setAside;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const Store store = t % 2 ? Store::recordingMetadata : Store::stations;
            for (int i = 0; i < kRounds; ++i) {
                problems.saveFailed(store, QStringLiteral("/x"), QStringLiteral("full"));
                problems.setAside(Store::bookmarks, QStringLiteral("/x.damaged"));
                problems.saved(store);
            }
            --running;
        });
    }
    while (running > 0) {
        take();
        QCoreApplication::processEvents();
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    QCoreApplication::processEvents();
    take();
    EXPECT_EQ(setAsideTaken, kThreads * kRounds);
    EXPECT_EQ(signalsOffMain, 0);
    EXPECT_FALSE(problems.isFailing(Store::stations));
    EXPECT_FALSE(problems.isFailing(Store::recordingMetadata));
}
