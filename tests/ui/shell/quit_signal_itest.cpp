// SPDX-License-Identifier: MIT
// Quitting on a signal, as a session's logout sends one, with the data folder on a full disk (a
// small tmpfs of the test's own, made by testing/conditions/small-fs.sh): nobody is there to
// answer a question, so the program saves once more, writes to its log each file it could not
// save and why, and ends, within a bound even when a save never returns. The program is
// quit_signal_child, the application wired as the executable wires it.
#include <csignal>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "conditions.h"

namespace {

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "quit-signal-test";
    static char* argv[] = {name, nullptr};
    static auto* instance = new QCoreApplication(argc, argv);
    return *instance;
}

// Reads the program's standard output until a line `line` comes, or the program ends.
bool waitForLine(QProcess& program, const QByteArray& line) {
    QByteArray seen;
    for (;;) {
        seen += program.readAllStandardOutput();
        if (seen.split('\n').contains(line)) {
            return true;
        }
        if (program.state() == QProcess::NotRunning || !program.waitForReadyRead(60'000)) {
            return false;
        }
    }
}

class QuitOnASignal : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        const std::optional<std::string> small = testsupport::smallFilesystem();
        SONDRELIX_REQUIRE_CONDITION(small.has_value(),
                                    "needs a small filesystem of its own (small-fs.sh)");
        m_small = QString::fromStdString(*small);
    }

    // A fresh data and config folder on the small disk, which is then filled.
    QProcessEnvironment fullDisk() {
        QFile::remove(m_small + QStringLiteral("/filler"));
        for (const char* sub : {"/data", "/config"}) {
            QDir(m_small + QLatin1String(sub)).removeRecursively();
            QDir().mkpath(m_small + QLatin1String(sub));
        }
        QDir().mkpath(m_small + QStringLiteral("/data/Sondrelix"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_small + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_small + QStringLiteral("/config"));
        EXPECT_TRUE(testsupport::fillFilesystem(m_small.toStdString(), 0).has_value());
        return env;
    }
    QString bookmarks() const { return m_small + QStringLiteral("/data/Sondrelix/bookmarks.json"); }
    QString stations() const { return m_small + QStringLiteral("/data/Sondrelix/stations.json"); }

    QString m_small;
};

struct Row {
    const char* name;
    int signal;
    bool roomAtSignal;  // the filler removed before the signal
    bool hangingSave;   // a save that never returns, and a second signal while it hangs
};

const Row kRows[] = {
    {"SIGTERM on a full disk",                   SIGTERM, false, false},
    {"SIGINT on a full disk",                    SIGINT,  false, false},
    {"SIGHUP once there is room",                SIGHUP,  true,  false},
    {"SIGTERM twice while a save never returns", SIGTERM, false, true },
};

TEST_F(QuitOnASignal, SavesOnceMoreLogsWhatItCouldNotAndEnds) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        QProcessEnvironment env = fullDisk();
        if (row.hangingSave) {
            env.insert(QStringLiteral("SONDRELIX_TEST_HANGING_SAVE"), QStringLiteral("1"));
            env.insert(QStringLiteral("SONDRELIX_TEST_QUIT_LIMIT_MS"), QStringLiteral("1000"));
        }
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(SONDRELIX_QUIT_CHILD), {});
        ASSERT_TRUE(waitForLine(program, "ready")) << program.readAllStandardError().toStdString();
        if (row.roomAtSignal) {
            ASSERT_TRUE(QFile::remove(m_small + QStringLiteral("/filler")));
        }
        ::kill(static_cast<pid_t>(program.processId()), row.signal);
        if (row.hangingSave) {
            ASSERT_TRUE(waitForLine(program, "hanging"));
            ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        }
        // A process that asks instead never ends: given a minute, it fails here.
        ASSERT_TRUE(program.waitForFinished(60'000)) << "still running after the signal";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);

        const QString log = QString::fromUtf8(program.readAllStandardError());
        SCOPED_TRACE(log.toStdString());
        const QString lost = QStringLiteral("quitting without saving ") + bookmarks()
                             + QStringLiteral(" - No space left on device");
        QFile file(bookmarks());
        const bool saved = file.open(QIODevice::ReadOnly) && file.readAll().contains("Channel 16");
        if (row.roomAtSignal) {
            EXPECT_TRUE(saved);
            EXPECT_FALSE(log.contains(QStringLiteral("quitting without saving")));
        } else {
            EXPECT_FALSE(saved);
            // Said once: the second signal started no second save.
            EXPECT_EQ(log.count(lost), 1);
        }
        if (row.hangingSave) {
            EXPECT_EQ(log.count(QStringLiteral("quitting without saving ") + stations()
                                + QStringLiteral(" - the disk did not finish writing it in time")),
                      1);
        }
    }
    QFile::remove(m_small + QStringLiteral("/filler"));
}

}  // namespace
