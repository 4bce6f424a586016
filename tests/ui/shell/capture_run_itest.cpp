// SPDX-License-Identifier: MIT
// One scripted capture of the built program on the emulated receiver: the lines it prints have
// their fixed forms and order, and the image is the window at the asked size.
#include <algorithm>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "conditions.h"

namespace {

// A number as the capture prints it, a rectangle and a size.
const QString kNumber =
    QStringLiteral(R"((?:-?[0-9]+\.[0-9]+(?:e[+-][0-9]+)?|-?[0-9](?:\.[0-9]+)?e[+-][0-9]+))");
// One arg call fills all four places, since Qt replaces each %1 with the same text. The number
// pattern has no capturing groups, so it can be repeated freely.
QString rect() {
    return QStringLiteral(R"(\(%1, %1, %1, %1\))").arg(kNumber);
}
// The same for a width and a height. The parentheses are escaped because the printed text contains
// them.
QString size() {
    return QStringLiteral(R"(\(%1, %1\))").arg(kNumber);
}

// A fresh home for one run, and the variables of a capture of the library screen at 900 x 640 on
// the emulated receiver.
QProcessEnvironment captureEnvironment(const QTemporaryDir& home, const QString& shot) {
    // The folders are made beforehand, so the variables set below name folders that exist.
    for (const char* sub : {"/config", "/data", "/Music", "/runtime"}) {
        QDir().mkpath(home.path() + QLatin1String(sub));
    }
    // The XDG rules ask for a runtime folder that only its owner can use, so the access for group
    // and others is removed.
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Starts from the environment of the test process; an insert replaces an inherited value, and
    // variables not named here pass through to the program.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_MUSIC_DIR"), home.path() + QStringLiteral("/Music"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/runtime"));
    // Lets Qt run without a display server. The X server test overrides this with xcb.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Makes the loader look in the emulator's folder for the receiver library; an inherited search
    // path is replaced, not extended.
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(SONDRELIX_EMULATOR_LIB));
    env.insert(QStringLiteral("SONDRELIX_EMULATOR_SCENE"),
               QStringLiteral(SONDRELIX_SCENES_DIR "/demo.scene"));
    env.insert(QStringLiteral("SONDRELIX_DEBUG_SCREEN"), QStringLiteral("library"));
    // The tests rely on this size: it must match the content size in the window line and, at scale
    // 1, the pixels of the image.
    env.insert(QStringLiteral("SONDRELIX_DEBUG_SIZE"), QStringLiteral("900x640"));
    env.insert(QStringLiteral("SONDRELIX_DEBUG_WAIT"), QStringLiteral("0"));
    env.insert(QStringLiteral("SONDRELIX_DEBUG_SCALE"), QStringLiteral("1"));
    env.insert(QStringLiteral("SONDRELIX_LAYOUT_AUDIT"), QString());
    env.insert(QStringLiteral("SONDRELIX_DEBUG_SHOT"), shot);
    return env;
}

// Runs the program to its end, then sorts its output lines by their first word, checks each
// against its form and records the stage it belongs to.
TEST(CaptureRun, PrintsItsLinesInTheirForms) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString shot = home.path() + QStringLiteral("/shot.png");
    const QProcessEnvironment env = captureEnvironment(home, shot);

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(SONDRELIX_PROGRAM), {});
    // Output is collected while waiting, so the program cannot block on a full pipe. A run that
    // has not ended after 60 seconds fails the test.
    ASSERT_TRUE(program.waitForFinished(60'000)) << "the capture run did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // The newline at the end of the output leaves an empty last entry, which matches no branch
    // below and is ignored.
    const QStringList lines =
        QString::fromUtf8(program.readAllStandardOutput()).split(QLatin1Char('\n'));

    // Anchored at both ends, so extra text on a line fails too. The superview must be a single
    // identifier, which a name with its namespace would not match.
    const QRegularExpression table(
        QStringLiteral(R"(^table rows [0-9]+ frame %1 visible %1 hidden (true|false) )"
                       R"(superview [A-Za-z_][A-Za-z0-9_]* clip %1$)")
            .arg(rect()));
    const QRegularExpression window(
        QStringLiteral("^window %1 contentMinSize %1 minSize %1 fitting %1 content %1$")
            .arg(size()));
    // The window's frame (its content and what the platform draws around it) in whole points.
    QString frame;
    // The order the run prints in: tables, windows, verdict, images.
    std::vector<int> stages;
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        if (line.startsWith(QLatin1String("table "))) {
            EXPECT_TRUE(table.match(line).hasMatch());
            stages.push_back(0);
        } else if (line.startsWith(QLatin1String("window "))) {
            EXPECT_TRUE(window.match(line).hasMatch());
            // The minimum size is fixed at 860 by 600, whatever size the run asks for.
            EXPECT_TRUE(line.contains(QLatin1String(" contentMinSize (860.0, 600.0) ")));
            EXPECT_TRUE(line.endsWith(QLatin1String(" content (900.0, 640.0)")));
            // Reads the frame size only if both numbers are whole: "window (900.0, 640.0)" gives
            // 900x640. If not, the frame stays empty and the "captured" comparison below fails.
            const QRegularExpressionMatch size =
                QRegularExpression(QStringLiteral(R"(^window \(([0-9]+)\.0, ([0-9]+)\.0\))"))
                    .match(line);
            if (size.hasMatch()) {
                frame = size.captured(1) + QLatin1Char('x') + size.captured(2);
            }
            stages.push_back(1);
        } else if (line.startsWith(QLatin1String("LAYOUT"))) {
            EXPECT_EQ(line, QStringLiteral("LAYOUT OK"));
            stages.push_back(2);
        } else if (line.startsWith(QLatin1String("captured"))) {
            // Depends on the window line having been read before, as the frame size is taken from
            // it.
            EXPECT_EQ(line, QStringLiteral("captured ") + shot + QLatin1Char(' ') + frame);
            stages.push_back(3);
        }
    }
    // Equal neighbours count as sorted, so several table lines may follow each other. Their number
    // is left open, while the counts below demand exactly one window line, one verdict and one
    // image.
    EXPECT_TRUE(std::is_sorted(stages.begin(), stages.end()));
    EXPECT_EQ(std::count(stages.begin(), stages.end(), 1), 1);
    EXPECT_EQ(std::count(stages.begin(), stages.end(), 2), 1);
    EXPECT_EQ(std::count(stages.begin(), stages.end(), 3), 1);
    // An image that cannot be loaded has size 0 by 0, so a missing file fails here as well.
    const QImage image(shot);
    EXPECT_EQ(image.size(), QSize(900, 640));
}

// A run asked for the Settings sheet shoots the sheet as the second window, over the main one.
TEST(CaptureRun, SheetIsShotAsItsOwnWindow) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString shot = home.path() + QStringLiteral("/shot.png");
    QProcessEnvironment env = captureEnvironment(home, shot);
    env.insert(QStringLiteral("SONDRELIX_DEBUG_SHEET"), QStringLiteral("settings"));
    // Replaces the 900x640 set by captureEnvironment with the smallest content size the window
    // allows.
    env.insert(QStringLiteral("SONDRELIX_DEBUG_SIZE"), QStringLiteral("860x600"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(SONDRELIX_PROGRAM), {});
    ASSERT_TRUE(program.waitForFinished(60'000)) << "the capture run did not end";
    EXPECT_EQ(program.exitCode(), 0);
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    // The second window has index 1, which goes before the extension: shot.png becomes shot-1.png.
    const QString sheet = home.path() + QStringLiteral("/shot-1.png");
    // Only the start of the line is compared, as the sizes are not fixed here. The closing space
    // makes sure that the path ends there.
    EXPECT_TRUE(out.contains(QStringLiteral("captured ") + shot + QLatin1Char(' ')))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("captured ") + sheet + QLatin1Char(' ')))
        << out.toStdString();
    const QImage image(sheet);
    EXPECT_FALSE(image.isNull());
    // The main window is 860 wide, so a narrower image shows that the sheet was shot and not the
    // main window again.
    EXPECT_LT(image.width(), 860);
}

// With SONDRELIX_DEBUG_SCREENCAPTURE on an X server, the window is taken from the screen by
// ImageMagick's import: the tool's line, and an image of the window as the server shows it.
TEST(CaptureRun, ScreenCaptureTakesTheWindowFromTheXServer) {
    // findExecutable gives an empty string for a tool that is not on the search path, which the
    // condition below tests.
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString import = QStandardPaths::findExecutable(QStringLiteral("import"));
    SONDRELIX_REQUIRE_CONDITION(!xvfb.isEmpty() && !import.isEmpty(),
                                "needs Xvfb and ImageMagick's import");
    // A display number nobody uses.
    QString display;
    // Tries 141 to 189 and takes the first number with neither a lock file nor a socket, since
    // either one marks a display as in use.
    for (int n = 141; n < 190 && display.isEmpty(); ++n) {
        if (!QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))
            && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
            display = QStringLiteral(":%1").arg(n);
        }
    }
    ASSERT_FALSE(display.isEmpty());
    QProcess server;
    // The screen of 1400 by 900 leaves room for the whole 900 by 640 window. With TCP turned off,
    // the server is reached through its local socket.
    server.start(
        xvfb, {display, QStringLiteral("-screen"), QStringLiteral("0"),
               QStringLiteral("1400x900x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted(10'000));
    // mid(1) drops the colon: display ":141" has the socket X141.
    const QString socket = QStringLiteral("/tmp/.X11-unix/X") + display.mid(1);
    QElapsedTimer waited;
    waited.start();
    // A started process does not yet accept clients, so the program is launched only once the
    // socket exists. This polls each 50 ms for up to 20 seconds.
    while (!QFile::exists(socket) && waited.elapsed() < 20'000) {
        QThread::msleep(50);
    }
    ASSERT_TRUE(QFile::exists(socket)) << "the X server did not start";

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString shot = home.path() + QStringLiteral("/shot.png");
    QProcessEnvironment env = captureEnvironment(home, shot);
    // The program has to draw on the X server for its window to be found there, so the offscreen
    // platform is replaced.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display);
    // Removes an inherited Wayland display, leaving the X server started above as the one display
    // named.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("SONDRELIX_DEBUG_SCREENCAPTURE"), QString());
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(SONDRELIX_PROGRAM), {});
    // The result is kept and asserted after the server has been stopped, so the server is also
    // shut down in order when the run does not end in time.
    const bool ended = program.waitForFinished(60'000);
    server.terminate();
    server.waitForFinished(10'000);
    ASSERT_TRUE(ended) << "the capture run did not end";
    EXPECT_EQ(program.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(program.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Compares a whole line: here the text after the path names the tool instead of a size. The
    // program's error output is added only on failure.
    EXPECT_TRUE(lines.contains(QStringLiteral("captured ") + shot + QStringLiteral(" with import")))
        << lines.join(QLatin1Char('\n')).toStdString()
        << program.readAllStandardError().toStdString();
    const QImage image(shot);
    // The image must have the asked content size, with nothing of the larger screen around it.
    EXPECT_EQ(image.size(), QSize(900, 640));
}

}  // namespace
