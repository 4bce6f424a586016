// SPDX-License-Identifier: MIT
// Real crashes in child processes: each leaves the pending record the next start collects.

#include <csignal>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "core/common/atomic_file.h"
#include "core/diagnostics/crash_handler.h"
#include "core/diagnostics/crash_reporter.h"
#include "core/platform/preference_store.h"
#include "crash_child.h"
#include "scoped_env.h"

using crashtest::Crash;

namespace {

// One way to die, the signal the parent must see, and the line that opens the signal record in the
// pending file.
struct Case {
    const char* name;
    Crash crash;
    int signal;
    const char* label;
};

// The number is written with two digits, so SIGABRT, 6, reads 06 and the labels are equally long.
// An uncaught exception ends in std::terminate, which aborts: hence SIGABRT there too.
const Case kCases[] = {
    {"NullWrite",         Crash::nullWrite,         SIGSEGV, "Signal 11\n"},
    {"StackOverflow",     Crash::stackOverflow,     SIGSEGV, "Signal 11\n"},
    {"Abort",             Crash::abortCall,         SIGABRT, "Signal 06\n"},
    {"UncaughtException", Crash::uncaughtException, SIGABRT, "Signal 06\n"},
};

// The exception's text names the user every way the scrubber knows.
QString personalReason() {
    // Parent and child each build this text, and the parent compares its own with what the child
    // wrote, so it must come out the same in both processes.
    const ScrubIdentity who = ScrubIdentity::current();
    return (who.homes.value(0) + QStringLiteral("/Music is where ") + who.login
            + QStringLiteral(" keeps recordings on ") + who.host + QStringLiteral(", says ")
            + who.realName);
}

// Lines of backtrace_symbols output: at least one, none empty, ending with a line feed.
void expectFrames(const QByteArray& frames) {
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_TRUE(frames.endsWith('\n'));
    // The final line feed is dropped first, or split() would add an empty last entry: "a\nb\n"
    // gives two lines, not three.
    const QList<QByteArray> lines = frames.chopped(1).split('\n');
    EXPECT_GE(lines.size(), 2);
    EXPECT_LE(lines.size(), CrashHandler::kMaxFrames);
    for (const QByteArray& line : lines) {
        EXPECT_FALSE(line.isEmpty());
    }
}

class CrashInChild : public ::testing::TestWithParam<Case> {};

TEST_P(CrashInChild, LeavesThePendingRecordForTheNextStart) {
    // In this style the child starts the program afresh and runs the test from its top to the
    // EXPECT_EXIT, so the lines before it run in both processes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Case& c = GetParam();
    const QString pending = CrashReporter::pendingPath();
    // A record left by an earlier run would otherwise stand in front of the new one.
    QFile::remove(pending);

    // KilledBySignal wants death by the signal itself: a handler that wrote its record and then
    // exited normally would fail, as would reaching the _Exit(3) in crash().
    EXPECT_EXIT(
        {
            CrashReporter::install();
            crashtest::crash(c.crash, personalReason().toStdString());
        },
        ::testing::KilledBySignal(c.signal), "");

    const QByteArray bytes = readWholeFile(pending).value_or(QByteArray());
    const QByteArray header = CrashReporter::headerLine().toUtf8();
    ASSERT_TRUE(bytes.startsWith(header)) << bytes.left(200).toStdString();
    QByteArray rest = bytes.mid(header.size());

    if (c.crash == Crash::uncaughtException) {
        // The exception record first, then the abort's signal record after it.
        const QByteArray first =
            "Uncaught exception std::runtime_error: " + personalReason().toUtf8() + "\n";
        ASSERT_TRUE(rest.startsWith(first)) << rest.left(300).toStdString();
        rest = rest.mid(first.size());
        // The second record starts with the same header. The line feed found here ends the last
        // frame, so next + 1 keeps it with the frames: for "f1\nf2\n" and then the header, next is
        // 5 and the frames are the first 6 bytes.
        const qsizetype next = rest.indexOf("\n" + header);
        ASSERT_GT(next, 0);
        expectFrames(rest.left(next + 1));
        rest = rest.mid(next + 1 + header.size());
    }
    ASSERT_TRUE(rest.startsWith(c.label)) << rest.left(100).toStdString();
    // 10 is the length of a label such as "Signal 11\n"; what follows is the frames.
    expectFrames(rest.mid(10));

    // The next start collects and scrubs it, and the pending file is gone.
    testsupport::TempDir dir;
    PreferenceStore store(QString::fromStdString(dir.file("preferences.json")));
    CrashReporter::Environment env = CrashReporter::Environment::standard();
    // Preferences go to a throwaway store; the identity stays the real one, which is what
    // personalReason() put into the record.
    env.store = &store;
    const auto report = CrashReporter::collect(env);
    ASSERT_TRUE(report.has_value());
    EXPECT_FALSE(QFile::exists(pending));
    EXPECT_TRUE(report->contains(QLatin1String(c.label)));
    const ScrubIdentity who = ScrubIdentity::current();
    for (const QString& personal : {who.homes.value(0), who.login, who.host, who.realName}) {
        // Shorter names are left in the text, since replacing them would garble ordinary words, so
        // they cannot be asserted absent.
        if (personal.size() >= ScrubIdentity::kMinNameLength) {
            EXPECT_FALSE(report->contains(personal)) << personal.toStdString();
        }
    }
    if (c.crash == Crash::uncaughtException) {
        // The home folder was replaced by a tilde, not merely cut out.
        EXPECT_TRUE(report->contains(QStringLiteral("~/Music is where ")));
    }
}

INSTANTIATE_TEST_SUITE_P(Crashes, CrashInChild, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A crash loop cannot grow the pending file past its cap.
TEST(CrashHandlerCap, FullPendingFileTakesNoMore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString pending = CrashReporter::pendingPath();
    // Exactly at the cap, so even one more byte would be too many. The child also writes this file
    // again before it crashes, as it runs the test from the top.
    const QByteArray full(CrashHandler::kMaxPendingBytes, 'x');
    ASSERT_TRUE(writeFileAtomically(pending, full));
    EXPECT_EXIT(
        {
            CrashReporter::install();
            crashtest::crash(Crash::abortCall);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_EQ(readWholeFile(pending), full);
    QFile::remove(pending);
}

}  // namespace
