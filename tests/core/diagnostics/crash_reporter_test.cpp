// SPDX-License-Identifier: MIT
#include "core/diagnostics/crash_reporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include "core/common/atomic_file.h"
#include "core/common/json_coding.h"
#include "core/diagnostics/crash_handler.h"
#include "core/diagnostics/crash_prompt.h"
#include "core/diagnostics/system_crash_logs.h"
#include "core/platform/preference_store.h"
#include "loopback_http_server.h"
#include "scoped_env.h"

namespace {

// Qt keeps references to argc and argv, so they must live as long as the application; static
// storage sees to that. The instance is created on the first call, shared by the tests and never
// deleted.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "crash-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

// Stands in for the dialog: gives the answer a test has set, counts the calls and keeps what the
// user would have been shown.
class ScriptedPrompt : public CrashPrompt {
public:
    Answer answer;
    int asked = 0;
    bool lastCanSend = false;
    QString lastReport;
    Answer ask(const QString& report, bool canSend) override {
        ++asked;
        lastCanSend = canSend;
        lastReport = report;
        return answer;
    }
};

class FakeSystemLogs : public SystemCrashLogs {
public:
    // Mutable because newestAfter() is const; it lets a test see from which date the logs were
    // asked for.
    mutable QDateTime askedAfter;
    std::optional<Log> log;
    std::optional<Log> newestAfter(const QDateTime& lastSeen) const override {
        askedAfter = lastSeen;
        return log;
    }
};

const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-03-02T10:00:00Z"), Qt::ISODate);

// Gives each test an environment whose store, prompt, system logs, identity, clock and folder
// opener are under its control. The pending file and the saved reports still use CrashReporter's
// own paths, so those are cleared rather than redirected.
class CrashCheck : public ::testing::Test {
protected:
    CrashCheck() {
        // The application object must exist before the code under test uses Qt's event loop.
        app();
        env.store = &store;
        env.prompt = &prompt;
        env.systemLogs = &systemLogs;
        env.identity.homes = {QStringLiteral("/home/alice")};
        env.identity.login = QStringLiteral("alice");
        env.identity.host = QStringLiteral("workbench");
        env.identity.realName = QStringLiteral("Alice Smith");
        env.clock = [] { return kNow; };
        // Recorded instead of opened, so no file manager starts during a test.
        env.openFolder = [this](const QString& folder) { opened.append(folder); };
        // Reports from an earlier test would upset the counts taken by savedReports().
        QDir(CrashReporter::folder()).removeRecursively();
    }
    void writePending(const QByteArray& bytes) {
        ASSERT_TRUE(writeFileAtomically(CrashReporter::pendingPath(), bytes));
    }
    QStringList savedReports() const {
        return QDir(CrashReporter::folder()).entryList({QStringLiteral("Sondrelix *.txt")});
    }

    testsupport::TempDir dir;
    // Declared after dir, whose path it is built from: members are constructed in the order of
    // declaration.
    PreferenceStore store{QString::fromStdString(dir.file("preferences.json"))};
    ScriptedPrompt prompt;
    FakeSystemLogs systemLogs;
    QStringList opened;
    CrashReporter::Environment env;
    // A header line, a signal line and one frame below the home folder, so that scrubbing has
    // something to change.
    const QByteArray pending =
        "Sondrelix dev (x86_64) on Linux\nSignal 11\n/home/alice/bin/sondrelix(+0x1f)[0x55]\n";
};

TEST_F(CrashCheck, CollectsScrubsAndDeletesThePendingFile) {
    writePending(pending);
    systemLogs.log = SystemCrashLogs::Log{QStringLiteral("Sondrelix-2026.ips"),
                                          QStringLiteral("Host: workbench\nUser: Alice Smith")};
    const auto report = CrashReporter::collect(env);
    ASSERT_TRUE(report.has_value());
    // The pending text keeps its own final line feed and two more set off the system log, hence
    // three in a row. The log's text is scrubbed as well: the host and the real name became "host"
    // and "user".
    EXPECT_EQ(*report, QStringLiteral("Sondrelix dev (x86_64) on Linux\nSignal 11\n"
                                      "~/bin/sondrelix(+0x1f)[0x55]\n\n\n"
                                      "System crash report Sondrelix-2026.ips:\n"
                                      "Host: host\nUser: user"));
    EXPECT_FALSE(QFile::exists(CrashReporter::pendingPath()));
    // The first check has no earlier date: only logs from now on would count.
    EXPECT_EQ(systemLogs.askedAfter, kNow);
    EXPECT_EQ(
        json_coding::dateFromReferenceSeconds(*store.doubleValue(CrashReporter::kLastSeenKey)),
        kNow);
}

// The last-seen date: stored by the first check, and moved on past a system log once one is found;
// a check that finds none leaves it (and the preferences file) as they were, so the next check
// asks for the same logs.
TEST_F(CrashCheck, TheLastSeenDateMovesOnlyPastALogFound) {
    const QDateTime earlier = kNow.addDays(-3);
    struct Row {
        const char* name;
        std::optional<QDateTime> stored;
        bool logFound;
        QDateTime askedAfter;
        QDateTime storedAfter;
    };
    const Row rows[] = {
        {"first check",            std::nullopt, false, kNow,    kNow   },
        {"first check with a log", std::nullopt, true,  kNow,    kNow   },
        {"nothing new",            earlier,      false, earlier, earlier},
        {"a log found",            earlier,      true,  earlier, kNow   },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one store, so the date left by the row before must go first.
        store.remove(CrashReporter::kLastSeenKey);
        if (row.stored) {
            store.setDouble(CrashReporter::kLastSeenKey,
                            json_coding::secondsSinceReferenceDate(*row.stored));
        }
        // Taken after the row's own date is stored, so a difference later can come only from
        // collect().
        const std::optional<QByteArray> before = readWholeFile(store.filePath());
        systemLogs.log = row.logFound ? std::optional(SystemCrashLogs::Log{
                             QStringLiteral("Sondrelix.ips"), QStringLiteral("x")})
                                      : std::nullopt;
        CrashReporter::collect(env);
        EXPECT_EQ(systemLogs.askedAfter, row.askedAfter);
        // The fallback of -1 is one second before the reference date, which no row expects: a
        // missing date fails here instead of passing for one.
        EXPECT_EQ(json_coding::dateFromReferenceSeconds(
                      store.doubleValue(CrashReporter::kLastSeenKey).value_or(-1)),
                  row.storedAfter);
        // The other rows must write a date, so comparing the file makes sense only for this one.
        if (row.stored && !row.logFound) {
            EXPECT_EQ(readWholeFile(store.filePath()), before);
        }
    }
}

TEST_F(CrashCheck, NothingToReport) {
    writePending(QByteArray());  // empty: deleted, contributes nothing
    const auto result = CrashReporter::checkForCrash(env);
    EXPECT_FALSE(result.savedPath.has_value());
    EXPECT_EQ(prompt.asked, 0);
    EXPECT_FALSE(QFile::exists(CrashReporter::pendingPath()));
    EXPECT_TRUE(savedReports().isEmpty());
}

TEST_F(CrashCheck, ReadsAtMostTheCapOfAPendingFile) {
    // Three times the cap, in ASCII, so that one byte becomes one character and the report's size
    // can be compared with the cap directly.
    writePending(QByteArray(3 * CrashHandler::kMaxPendingBytes, 'x'));
    const auto report = CrashReporter::collect(env);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->size(), CrashHandler::kMaxPendingBytes);
}

TEST_F(CrashCheck, CapturePassLeavesEverythingAlone) {
    testsupport::ScopedEnv shot("SONDRELIX_DEBUG_SHOT", "");
    writePending(pending);
    // The check must leave before it collects: collecting would delete the pending file and store
    // a last-seen date, and the next ordinary start would then miss this crash.
    const auto result = CrashReporter::checkForCrash(env);
    EXPECT_FALSE(result.savedPath.has_value());
    EXPECT_EQ(readWholeFile(CrashReporter::pendingPath()), pending);
    EXPECT_FALSE(store.hasStoredValue(CrashReporter::kLastSeenKey));
}

// Without a crash server the report is saved and the user is offered the folder, never Send.
TEST_F(CrashCheck, WithoutAServerOffersTheFolder) {
    writePending(pending);
    CrashReporter::setAlwaysSend(store, true);  // cannot send anyway: still asks
    prompt.answer.choice = CrashPrompt::Choice::showFolder;
    const auto result = CrashReporter::checkForCrash(env);
    ASSERT_TRUE(result.savedPath.has_value());
    EXPECT_EQ(prompt.asked, 1);
    EXPECT_FALSE(prompt.lastCanSend);
    EXPECT_FALSE(result.sent);
    EXPECT_EQ(opened, QStringList{CrashReporter::folder()});
    // What is saved is, byte for byte, the scrubbed text the user was shown.
    EXPECT_EQ(readWholeFile(*result.savedPath), prompt.lastReport.toUtf8());
    // The name uses local time, so the expected one is converted from kNow too; otherwise the test
    // would depend on the machine's time zone.
    EXPECT_TRUE(result.savedPath->endsWith(
        QStringLiteral("Sondrelix ")
        + kNow.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"))
        + QStringLiteral(".txt")));

    // A second report in the same second gets a name of its own.
    writePending(pending);
    // The clock stands still, so both reports ask for the same name. Overwriting would lose the
    // first one.
    const auto second = CrashReporter::checkForCrash(env);
    ASSERT_TRUE(second.savedPath.has_value());
    EXPECT_NE(*second.savedPath, *result.savedPath);
    EXPECT_EQ(savedReports().size(), 2);
}

TEST_F(CrashCheck, HeadlessPromptNeverSends) {
    writePending(pending);
    env.prompt = nullptr;
    // An endpoint is set, so a missing server cannot be what prevents the sending: the missing
    // prompt is. The result still counts as asked.
    env.endpoint = QUrl(QStringLiteral("http://127.0.0.1:9/sondrelix/crash/report.php"));
    const auto result = CrashReporter::checkForCrash(env);
    EXPECT_TRUE(result.asked);
    EXPECT_FALSE(result.sent);
}

TEST_F(CrashCheck, ReportBody) {
    const QString note = QString(2500, QLatin1Char('n'));
    // The first character is one code point but two UTF-16 units, so the report is one code point
    // over the limit. A cut by QString length would keep one character too few.
    const QString report =
        QStringLiteral("\U0001F4E1") + QString(CrashReporter::kMaxReportChars, QLatin1Char('r'));
    const auto body = nlohmann::json::parse(CrashReporter::reportBody(report, note).toStdString());
    // An exact count, so a field added to what leaves the machine has to be added here on purpose.
    EXPECT_EQ(body.size(), 6u);
    EXPECT_EQ(body["schema"], "sondrelix.crash/1");
    EXPECT_EQ(body["appVersion"], "dev");
    EXPECT_EQ(body["os"], CrashReporter::osVersion().toStdString());
    EXPECT_EQ(body["arch"], CrashReporter::arch().toStdString());
    // The note, too, is cut: 2500 characters go in and 2000 come out.
    EXPECT_EQ(QString::fromStdString(body["note"]).size(), 2000);
    // 200,000 code points: the leading pair counts once.
    EXPECT_EQ(QString::fromStdString(body["report"]).size(), CrashReporter::kMaxReportChars + 1);
    // An empty note is sent as an empty string, not left out.
    EXPECT_EQ(nlohmann::json::parse(CrashReporter::reportBody({}, {}).toStdString())["note"], "");
}

// Adds a local server as the endpoint, so that sending is possible and what arrives can be
// inspected.
class CrashServer : public CrashCheck {
protected:
    CrashServer() {
        server.answer("/sondrelix/crash/report.php", {200});
        env.endpoint = QUrl(QString::fromStdString(server.url("/sondrelix/crash/report.php")));
    }
    // Runs the event loop so that network work on this thread can proceed. It waits until n
    // requests are in, giving up after 2000 rounds of at least 5 ms, some 10 seconds, then goes on
    // for 40 rounds, at least 200 ms. With n = 0 just that second wait remains, which is how a
    // test shows that nothing was sent. The result holds the requests since the server started,
    // not those since the last call.
    std::vector<testsupport::LoopbackHttpServer::Request> waitForRequests(std::size_t n) {
        for (int i = 0; i < 2000 && server.requests().size() < n; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(5);
        }
        // Anything sent by mistake would have arrived by now as well.
        for (int i = 0; i < 40; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(5);
        }
        return server.requests();
    }
    testsupport::LoopbackHttpServer server;
};

TEST_F(CrashServer, SendsOnceWhenTheUserAgrees) {
    writePending(pending);
    prompt.answer.choice = CrashPrompt::Choice::send;
    prompt.answer.note = QStringLiteral("tuning to 156.8 MHz");
    const auto result = CrashReporter::checkForCrash(env);
    EXPECT_TRUE(prompt.lastCanSend);
    EXPECT_TRUE(result.sent);
    const auto requests = waitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    const auto body = nlohmann::json::parse(requests[0].body);
    EXPECT_EQ(body["note"], "tuning to 156.8 MHz");
    // The user agreed to this text, so exactly this text must be sent.
    EXPECT_EQ(QString::fromStdString(body["report"]), prompt.lastReport);
    EXPECT_EQ(QString::fromStdString(body["report"]).indexOf(QStringLiteral("alice")), -1);
    // Agreeing once covers this report and does not turn on automatic sending.
    EXPECT_FALSE(CrashReporter::alwaysSend(store));
}

TEST_F(CrashServer, AutomaticSendingSkipsTheDialog) {
    CrashReporter::setAlwaysSend(store, true);
    writePending(pending);
    const auto result = CrashReporter::checkForCrash(env);
    EXPECT_EQ(prompt.asked, 0);
    EXPECT_TRUE(result.sent);
    const auto requests = waitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    // No dialog was shown, so there was nowhere to type a note.
    EXPECT_EQ(nlohmann::json::parse(requests[0].body)["note"], "");
}

TEST_F(CrashServer, TickingTheBoxWithDontSend) {
    writePending(pending);
    prompt.answer.choice = CrashPrompt::Choice::dontSend;
    prompt.answer.alwaysSend = true;
    // The tick is stored for later reports; for this one the choice not to send still holds.
    EXPECT_FALSE(CrashReporter::checkForCrash(env).sent);
    EXPECT_TRUE(CrashReporter::alwaysSend(store));
    EXPECT_TRUE(waitForRequests(0).empty());

    // The next report goes without asking.
    writePending(pending);
    EXPECT_TRUE(CrashReporter::checkForCrash(env).sent);
    // Still 1, from the first report: the second did not ask.
    EXPECT_EQ(prompt.asked, 1);
    // The server keeps its requests, so one in total also means that the declined report never
    // went out.
    EXPECT_EQ(waitForRequests(1).size(), 1u);
}

}  // namespace
