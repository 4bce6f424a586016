// SPDX-License-Identifier: MIT
// The window's hooks present the settings sheet and the first-run guide over the window, and
// the guide's choices switch the window's screen.

#include "ui/shell/sheet_hooks.h"

#include <QAbstractButton>
#include <QPointer>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "core/engine/engine_capture.h"
#include "settings_test_engine.h"
#include "ui/settings/first_run_guide.h"
#include "ui/settings/settings_sheet.h"
#include "ui/shell/main_window.h"

namespace {

template <typename Sheet>
Sheet* sheetOver(QWidget& window) {
    return window.findChild<Sheet*>(QString(), Qt::FindDirectChildrenOnly);
}

TEST(SheetHooks, PresentTheSheetsOverTheWindow) {
    uiTestApp();
    QWidget window;
    window.resize(800, 600);
    window.show();
    std::vector<Screen> shown;
    AppContext context;
    context.radio = &testEngine();
    context.show = [&](const Screen& screen) { shown.push_back(screen); };

    openSettingsSheet(&window, context);
    QPointer<SettingsSheet> settings = sheetOver<SettingsSheet>(window);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    settings->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(settings.isNull());

    openFirstRunGuide(&window, context);
    FirstRunGuide* guide = sheetOver<FirstRunGuide>(window);
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->step(), 0);
    EngineCapture::pretendReceiver(testEngine());
    guide->setStep(2);
    static_cast<QAbstractButton*>(guide->choices()[1])->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], Screen::of(Screen::Kind::scanner));
    testEngine().stop();

    // Without an engine there is nothing to show.
    openSettingsSheet(&window, AppContext{});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sheetOver<SettingsSheet>(window), nullptr);
}

}  // namespace

namespace {

// At launch the application passes its own context, which selects no screen: the guide's
// choice still switches the window it stands over.
TEST(SheetHooks, GuideAtLaunchSwitchesTheWindowItStandsOver) {
    uiTestApp();
    AppContext appContext;
    appContext.radio = &testEngine();
    MainWindow window(appContext, Screen::of(Screen::Kind::home));
    window.show();
    openFirstRunGuide(&window, appContext);
    FirstRunGuide* guide = sheetOver<FirstRunGuide>(window);
    ASSERT_NE(guide, nullptr);
    EngineCapture::pretendReceiver(testEngine());
    guide->setStep(2);
    static_cast<QAbstractButton*>(guide->choices()[1])->click();
    EXPECT_EQ(window.screen(), Screen::of(Screen::Kind::scanner));
    testEngine().stop();
}

}  // namespace
