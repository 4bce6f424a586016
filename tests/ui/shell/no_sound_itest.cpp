// SPDX-License-Identifier: MIT
// The window on a machine without a sound server (run under no-sound-server.sh): listening on
// the emulated receiver plays nothing, and every place that shows the listening says so.
#include <QPointer>
#include <gtest/gtest.h>

#include "conditions.h"
#include "msi_emulator.h"
#include "shell_fixture.h"
#include "sound_server.h"
#include "ui/listen/listen_hero.h"
#include "ui/listen/listen_screen.h"
#include "ui/listen/reception_status.h"
#include "ui/shell/main_window.h"
#include "ui/shell/now_playing_bar.h"
#include "ui/shell/sidebar.h"
#include "ui/shell/sidebar_row.h"

namespace {

// Drives one emulated receiver through listen() and stop(), and follows a single audio failure
// from the engine's status to the reception line, the bottom bar and the sidebar row. The
// emulator's state outlives the application, so it is reset at both ends, and its device has to be
// added before refreshDevices() can find it.
TEST(NoSoundServer, ListeningSaysWhereTheUserLooksThatNothingPlays) {
    SONDRELIX_REQUIRE_CONDITION(testsupport::noSoundServer(), "not run under no-sound-server.sh");
    msiemu::reset();
    msiemu::addDevice({});
    ShellAppParts platformSound;
    platformSound.platformSound = true;
    std::unique_ptr<SondrelixApp> app = makeShellApp(std::move(platformSound));
    ASSERT_FALSE(testsupport::soundServerAnswers()) << "a sound server answered";
    RadioEngine& radio = app->radio();
    radio.refreshDevices();
    ASSERT_FALSE(radio.devices().empty());
    QPointer<MainWindow> window = app->openWindow(Screen::of(Screen::Kind::listen));
    window->resize(1100, 720);
    window->show();

    radio.listen();
    // Having no output does not end listening: the activity stays listening, and only the status
    // carries the failure.
    ASSERT_EQ(radio.activity(), Activity::listening);
    // The engine's status puts "Audio: " before the sentence; the reception line below must show
    // the same sentence without that prefix.
    EXPECT_EQ(radio.status(), QStringLiteral("Audio: No audio output device is available."));

    auto* listen = qobject_cast<ListenScreen*>(window->screenWidget());
    ASSERT_NE(listen, nullptr);
    ReceptionStatus* reception = listen->hero()->status();
    const QString said = QStringLiteral("No audio output device is available.");
    // The widgets are polled, unlike the engine's status above, so they may catch up while events
    // run.
    EXPECT_TRUE(spinUntil([&] { return reception->text() == said; }))
        << reception->text().toStdString();
    EXPECT_FALSE(reception->toolTip().isEmpty());

    auto* bar = window->findChild<NowPlayingBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(spinUntil([&] { return bar->texts().contains(QStringLiteral("No sound")); }))
        << bar->texts().join(QStringLiteral(" | ")).toStdString();

    SidebarRow* row = window->sidebar()->screenRow(Screen::Kind::listen);
    EXPECT_TRUE(spinUntil([&] { return row->subtitle().endsWith(QStringLiteral("no sound")); }))
        << row->subtitle().toStdString();

    // Still without a server a few retries later; stopping ends it.
    EXPECT_FALSE(spinUntil([&] { return !radio.audioFailure().has_value(); },
                           RadioEngine::kAudioRetryMs * 2 + 500));
    radio.stop();
    // The bar is waited for first; the reception text is then compared once, without a wait of its
    // own.
    EXPECT_TRUE(spinUntil([&] { return !bar->texts().contains(QStringLiteral("No sound")); }));
    EXPECT_EQ(reception->text(), QStringLiteral("Not listening"));
    // The window goes before the application, and the emulator is reset only when neither is left
    // to use it.
    delete window.data();
    app.reset();
    msiemu::reset();
}

}  // namespace
