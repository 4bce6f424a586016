// SPDX-License-Identifier: MIT
#pragma once
// The Listen screen's test fixture: the real engine on the emulated receiver (demo scene: FM
// with RDS at 104.9 MHz, airband voice), the silent audio backend and a bookmark store.
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QThread>
#include <gtest/gtest.h>

#include "core/engine/radio_engine.h"
#include "core/platform/null_audio_backend.h"
#include "core/radio/bookmark_store.h"
#include "core/radio/radio_settings.h"
#include "msi_emulator.h"
#include "ui/design/design_system.h"
#include "ui/design/recording_dot.h"
#include "ui/listen/listen_screen.h"
#include "ui/shell/app_context.h"

// Left alive at exit, as Qt's own teardown needs threads that are gone by then.
inline QApplication& app() {
    // QApplication holds on to argc by reference and to the argv it points at, so all three are
    // static and outlive this function.
    static int argc = 1;
    static char name[] = "listen_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        // The platform is read while QApplication is constructed, so it must be set before that;
        // offscreen lets the tests run without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The layout audit notes each cut text, so a test may ask it.
        qputenv("SONDRELIX_LAYOUT_AUDIT", "");
        auto* a = new QApplication(argc, argv);
        installDesignSystem(*a);
        return a;
    }();
    return *instance;
}

// A Qt button clicks on the release of Space, so both halves are sent. sendEvent delivers them
// straight to the target, which needs no focus, and the last call runs whatever they queued.
inline void pressSpace(QWidget* target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(target, &release);
    QCoreApplication::processEvents();
}

// Runs the event loop on the calling thread between checks, so timers and queued signals still
// arrive. A condition that already holds returns at once, even with a limit of 0.
inline bool waitUntil(const std::function<bool()>& done, int limitMs = 8000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) {
            // One last check, as the condition may have come true during the final pass.
            return done();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

class ListenScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        RecordingDot::setAnimationsEnabled(false);
        // Must come before the engine is made, so that no settings saved by an earlier test reach
        // it.
        QFile::remove(Settings::filePath());
        msiemu::reset();
        msiemu::SceneFile file;
        std::string error;
        ASSERT_TRUE(msiemu::parseSceneFile(std::string(SONDRELIX_SCENES_DIR) + "/demo.scene", &file,
                                           &error))
            << error;
        msiemu::applySceneFile(file);
        RadioEngine::Environment env;
        env.audioBackend = std::make_unique<NullAudioBackend>();
        env.startPlugMonitor = false;
        env.ringFloats = 1 << 22;
        engine = std::make_unique<RadioEngine>(std::move(env));
        engine->refreshDevices();
        bookmarks = std::make_unique<BookmarkStore>();
        context.radio = engine.get();
        context.bookmarks = bookmarks.get();
    }
    void TearDown() override {
        // The screen works through raw pointers in the context, so it goes before the engine. The
        // misuse count is read last, to include calls made while the engine shuts down.
        screen.reset();
        engine.reset();
        EXPECT_EQ(msiemu::misuses(), 0);
    }
    // A second call replaces the screen, so a reference from an earlier call is dangling after it,
    // as it is after TearDown.
    ListenScreen& show(QSize size = {1100, 720}) {
        screen = std::make_unique<ListenScreen>(context);
        screen->resize(size);
        screen->show();
        QCoreApplication::processEvents();
        return *screen;
    }

    std::unique_ptr<RadioEngine> engine;
    std::unique_ptr<BookmarkStore> bookmarks;
    AppContext context;
    std::unique_ptr<ListenScreen> screen;
};
