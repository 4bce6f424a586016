// SPDX-License-Identifier: MIT
// The first-run guide offscreen: stepping, the progress bar, the live receiver box, the choices
// that need a receiver, and the flag that finishing or skipping stores.

#include "ui/settings/first_run_guide.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "core/diagnostics/first_run.h"
#include "core/engine/engine_capture.h"
#include "core/platform/preference_store.h"
#include "core/radio/presets.h"
#include "scoped_env.h"
#include "settings_test_engine.h"
#include "ui/settings/guide_choice.h"

namespace {

// Runs the first-run guide against the one engine shared by the whole program, with a fresh
// preference file for each test. Screens the guide asks for are collected in a list instead of
// being shown, and the stored flag is read back from the preferences. Because the engine outlives
// each test, its receiver list and tuning can carry over, so the order of the tests matters.
class FirstRunGuideTest : public ::testing::Test {
protected:
    void SetUp() override {
        uiTestApp();
        store = std::make_unique<PreferenceStore>(QString::fromStdString(dir.file("prefs.json")));
    }

    // The guide gets a callback that captures the fixture and a bare pointer to the store, so it
    // must be destroyed before the fixture. The tests ensure this by holding it in a local.
    std::unique_ptr<FirstRunGuide> openGuide(int step = 0) {
        auto guide = std::make_unique<FirstRunGuide>(
            testEngine(), [this](const Screen& screen) { opened.push_back(screen); }, step,
            store.get());
        guide->show();
        return guide;
    }

    // A missing key counts as not done.
    bool done() const { return store->boolValue(FirstRun::kDoneKey).value_or(false); }

    // Declared before the store so that the store, destroyed in reverse order, goes before the
    // directory holding its file.
    testsupport::TempDir dir;
    std::unique_ptr<PreferenceStore> store;
    std::vector<Screen> opened;
};

// Runs first in this program: the engine lists no receiver until a test pretends one.
TEST_F(FirstRunGuideTest, ChoicesNeedAReceiverAndTheBoxFollowsTheListLive) {
    ASSERT_TRUE(testEngine().devices().empty());
    auto guide = openGuide(0);
    EXPECT_EQ(guide->receiverTitle()->text(), QStringLiteral("Waiting for the receiver…"));
    guide->setStep(2);
    for (QWidget* choice : guide->choices()) {
        EXPECT_FALSE(choice->isEnabled());
        EXPECT_EQ(choice->toolTip(), QStringLiteral("Plug in the receiver first"));
    }
    // Clicking a disabled choice must neither open a screen nor close the guide. The cast is
    // unchecked: it relies on choices() holding GuideChoice widgets.
    static_cast<GuideChoice*>(guide->choices()[0])->click();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(guide->isVisible());

    // No events are processed between this call and the checks, so the open guide has to update
    // within the call itself.
    EngineCapture::pretendReceiver(testEngine());  // as a hot-plug event would list it
    EXPECT_EQ(guide->receiverTitle()->text(), QStringLiteral("Receiver found"));
    for (QWidget* choice : guide->choices()) {
        EXPECT_TRUE(choice->isEnabled());
        EXPECT_TRUE(choice->toolTip().isEmpty());
    }
}

TEST_F(FirstRunGuideTest, StepsMoveWithBackAndContinueAndFillTheProgressBar) {
    auto guide = openGuide();
    struct Row {
        int step;
        bool back;
        const char* next;
        int filled;
    };
    for (const Row& row : {
             Row{0, false, "Continue", 1},
             Row{1, true,  "Continue", 2},
             Row{2, true,  "Done",     3}
    }) {
        SCOPED_TRACE(row.step);
        EXPECT_EQ(guide->step(), row.step);
        EXPECT_EQ(guide->backButton()->isVisible(), row.back);
        EXPECT_EQ(guide->nextButton()->text(), QString::fromUtf8(row.next));
        EXPECT_EQ(guide->filledCapsules(), row.filled);
        // The last step's button finishes the guide, so the loop clicks only on steps 0 and 1 and
        // leaves step 2 open for the Back check.
        if (row.step < 2) {
            guide->nextButton()->click();
        }
    }
    guide->backButton()->click();
    EXPECT_EQ(guide->step(), 1);
    EXPECT_FALSE(done());
}

TEST_F(FirstRunGuideTest, SkipAndDoneBothStoreTheFlag) {
    auto guide = openGuide();
    guide->skipButton()->click();
    EXPECT_FALSE(guide->isVisible());
    EXPECT_TRUE(done());

    // Clears the flag stored by Skip, otherwise the second half would pass without Done storing
    // anything.
    store->remove(FirstRun::kDoneKey);
    auto last = openGuide(2);
    last->nextButton()->click();
    EXPECT_TRUE(done());
    EXPECT_TRUE(opened.empty());
}

TEST_F(FirstRunGuideTest, ListenToFmTunesIntoTheBroadcastBandAndOpensListen) {
    EngineCapture::pretendReceiver(testEngine());
    // Starts at 1090 MHz, far from the broadcast band, so the band check below passes only if the
    // choice really retuned.
    testEngine().setFrequency(1'090'000'000.0);
    auto guide = openGuide(2);
    static_cast<GuideChoice*>(guide->choices()[0])->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], Screen::of(Screen::Kind::listen));
    EXPECT_TRUE(Presets::byID(QStringLiteral("fm"))->contains(testEngine().frequency()));
    EXPECT_FALSE(guide->isVisible());
    EXPECT_TRUE(done());
    // The engine is shared, so what the choice started is stopped before the next test.
    testEngine().stop();
}

TEST_F(FirstRunGuideTest, WatchAircraftStartsTheWatchOpensItsScreenAndCloses) {
    EngineCapture::pretendReceiver(testEngine());
    auto guide = openGuide(2);
    static_cast<GuideChoice*>(guide->choices()[2])->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], Screen::of(Screen::Kind::aircraft));
    EXPECT_FALSE(guide->isVisible());
    EXPECT_TRUE(done());
    testEngine().stop();
}

}  // namespace
