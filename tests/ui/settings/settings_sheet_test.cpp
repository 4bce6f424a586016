// SPDX-License-Identifier: MIT
// The settings sheet offscreen: the typed correction, the stepper, the calibration note, the
// crash-report toggle and folder, and "Done".

#include "ui/settings/settings_sheet.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "../share/key_presses.h"
#include "core/diagnostics/crash_reporter.h"
#include "core/platform/preference_store.h"
#include "scoped_env.h"
#include "settings_test_engine.h"
#include "ui/settings/stepper.h"

namespace {

// Exercises the settings sheet as a person would, by typing, clicking and pressing keys, and
// checks the effect on the engine, the preference store and the sheet's own text. Each test gets
// its own preference file, but the engine is shared by the whole program. Opening a folder only
// records its path. Several tests open a second sheet on the same store and engine to see what was
// kept.
class SettingsSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        uiTestApp();
        radio = &testEngine();
        // The correction would otherwise carry over from the previous test, as the engine lives on
        // between them.
        radio->setPpm(0);
        store = std::make_unique<PreferenceStore>(QString::fromStdString(dir.file("prefs.json")));
    }

    // The endpoint is always passed explicitly, so the tests do not depend on how the program was
    // built. Leaving the argument out gives a sheet with a crash server, and std::nullopt gives
    // one without.
    std::unique_ptr<SettingsSheet> openSheet(
        std::optional<QUrl> crashEndpoint = QUrl(QStringLiteral("https://crash.example/report"))) {
        SettingsSheet::Environment env;
        env.store = store.get();
        env.openFolder = [this](const QString& folder) { opened.push_back(folder); };
        env.crashEndpoint = crashEndpoint;
        auto sheet = std::make_unique<SettingsSheet>(*radio, env);
        sheet->show();
        return sheet;
    }

    // Types a correction into the field and presses Return there.
    static void typeAndReturn(SettingsSheet& sheet, const QString& text) {
        QLineEdit* field = sheet.correctionField();
        field->setFocus();
        // Selecting everything first makes the typed text replace the formatted value already in
        // the field instead of being added to it.
        field->selectAll();
        typeText(field, text);
        pressKey(field, Qt::Key_Return);
    }

    testsupport::TempDir dir;
    std::unique_ptr<PreferenceStore> store;
    // Not owned: it points to the static engine, which is never deleted.
    RadioEngine* radio = nullptr;
    QStringList opened;
};

TEST_F(SettingsSheetTest, TypedCorrectionTable) {
    struct Row {
        const char* typed;
        double ppm;         // the engine's correction afterwards
        const char* shown;  // the field afterwards
    };
    // Starting from 0 each time: a decimal comma is accepted, values are clamped, and anything
    // that does not read as a whole finite number changes nothing and stays as typed.
    for (const Row& row : {
             // Accepted values are rewritten with two decimals, so "250" is clamped and shown as
             // "200.00". "inf" has to be refused before clamping, which would otherwise turn it
             // into 200.
             Row{"1,5",   1.5,  "1.50"   },
             Row{"250",   200,  "200.00" },
             Row{"+3",    3,    "3.00"   },
             Row{"-1000", -200, "-200.00"},
             Row{"inf",   0,    "inf"    },
             Row{"abc",   0,    "abc"    },
             Row{" 2",    0,    " 2"     },
             Row{"2ppm",  0,    "2ppm"   }
    }) {
        SCOPED_TRACE(row.typed);
        // Refused entries are expected to leave 0, so a correction from the row before must not
        // remain.
        radio->setPpm(0);
        auto sheet = openSheet();
        typeAndReturn(*sheet, QString::fromUtf8(row.typed));
        EXPECT_DOUBLE_EQ(radio->ppm(), row.ppm);
        EXPECT_EQ(sheet->correctionField()->text(), QString::fromUtf8(row.shown));
        // Return in the field commits and keeps the sheet open.
        EXPECT_TRUE(sheet->isVisible());
    }
}

// "1.5" equals the engine's value, so nothing changes and the field is not reformatted to "1.50".
// Compare the table above, where a changed value is.
TEST_F(SettingsSheetTest, TypingTheCurrentValueLeavesTheTextAsTyped) {
    radio->setPpm(1.5);
    auto sheet = openSheet();
    EXPECT_EQ(sheet->correctionField()->text(), QStringLiteral("1.50"));
    typeAndReturn(*sheet, QStringLiteral("1.5"));
    EXPECT_EQ(sheet->correctionField()->text(), QStringLiteral("1.5"));
}

TEST_F(SettingsSheetTest, StepperMovesTheEngineAndTheFieldFollows) {
    // 199.98 plus one step of 0.05 would be 200.03, so the first click lands on the limit and the
    // second must stay there. One step down from 200 then gives 199.95.
    radio->setPpm(199.98);
    auto sheet = openSheet();
    sheet->correctionStepper()->upButton()->click();
    EXPECT_DOUBLE_EQ(radio->ppm(), 200);
    EXPECT_EQ(sheet->correctionField()->text(), QStringLiteral("200.00"));
    sheet->correctionStepper()->upButton()->click();
    EXPECT_DOUBLE_EQ(radio->ppm(), 200);
    sheet->correctionStepper()->setFocus();
    pressKey(sheet->correctionStepper(), Qt::Key_Down);
    EXPECT_NEAR(radio->ppm(), 199.95, 1e-9);
}

TEST_F(SettingsSheetTest, DoneCommitsTheTextAndClosesEvenWhenItDoesNotRead) {
    auto sheet = openSheet();
    // The text is set without pressing Return, so only Done can commit it. Text that is not a
    // number leaves the correction at 0 and must not keep the sheet open.
    sheet->correctionField()->setText(QStringLiteral("letters"));
    sheet->doneButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_DOUBLE_EQ(radio->ppm(), 0);

    auto again = openSheet();
    again->correctionField()->setText(QStringLiteral("-2,25"));
    again->doneButton()->click();
    EXPECT_FALSE(again->isVisible());
    EXPECT_DOUBLE_EQ(radio->ppm(), -2.25);
}

TEST_F(SettingsSheetTest, CalibrationNoteSaysWhenNothingWasMeasured) {
    auto sheet = openSheet();
    // The wording applies only while the engine has no calibration, so the check is skipped if it
    // has one.
    if (!radio->lastCalibration()) {
        EXPECT_TRUE(
            sheet->calibrationLabel()->text().endsWith(QStringLiteral("It hasn't measured yet.")));
    }
    EXPECT_TRUE(sheet->footerLabel()->text().startsWith(QStringLiteral("Sondrelix ")));
    EXPECT_TRUE(sheet->footerLabel()->text().contains(QStringLiteral(" · driver ")));
}

TEST_F(SettingsSheetTest, SmoothingSliderSetsTheEngine) {
    auto sheet = openSheet();
    // Covers both directions: tick 250 becomes 0.25 in the engine, and 0.6 set on the engine moves
    // the open sheet's slider to 600.
    sheet->smoothingSlider()->setValue(250);
    EXPECT_DOUBLE_EQ(radio->spectrumAveraging(), 0.25);
    radio->setSpectrumAveraging(0.6);
    EXPECT_EQ(sheet->smoothingSlider()->value(), 600);
}

TEST_F(SettingsSheetTest, CrashToggleStoresTheChoiceAndShowsItNextTime) {
    CrashReporter::setAlwaysSend(*store, true);  // as the crash dialog's check box leaves it
    auto sheet = openSheet();
    EXPECT_TRUE(sheet->crashToggle()->isChecked());
    sheet->crashToggle()->click();
    // The stored value is optional, and an empty one does not equal false, so this also requires
    // the choice to be written explicitly and not just removed.
    EXPECT_EQ(store->boolValue(CrashReporter::kAlwaysSendKey), false);
    auto again = openSheet();
    EXPECT_FALSE(again->crashToggle()->isChecked());
}

// A build without a crash server never sends a report: no switch for sending, and a note that
// says what happens instead. The build's own setting decides by default.
TEST_F(SettingsSheetTest, WithoutACrashServerThereIsNothingToSwitchOn) {
    auto sheet = openSheet(std::nullopt);
    EXPECT_EQ(sheet->crashToggle(), nullptr);
    // Looks for any check box at all, so a switch that the accessor failed to report would still
    // be noticed.
    EXPECT_EQ(sheet->findChildren<QCheckBox*>().size(), 0);
    EXPECT_TRUE(sheet->crashNote()->text().startsWith(
        QStringLiteral("This copy of Sondrelix has no crash-report server, so it never sends "
                       "anything.")));
    EXPECT_FALSE(sheet->crashNote()->text().contains(QStringLiteral("asks before sending")));
    EXPECT_TRUE(sheet->showReportsButton()->isVisible());

    auto withServer = openSheet();
    ASSERT_NE(withServer->crashToggle(), nullptr);
    EXPECT_TRUE(withServer->crashNote()->text().startsWith(
        QStringLiteral("If Sondrelix quits unexpectedly it asks before sending anything.")));

    // A default environment takes the endpoint from the build, which the other tests here
    // override.
    EXPECT_EQ(SettingsSheetEnvironment().crashEndpoint, CrashReporter::buildEndpoint());
}

TEST_F(SettingsSheetTest, ShowReportsCreatesAndOpensTheFolder) {
    auto sheet = openSheet();
    sheet->showReportsButton()->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("Crash Reports")));
    // The recording callback creates nothing, so the folder must exist because of the sheet or the
    // code it calls.
    EXPECT_TRUE(QDir(opened[0]).exists());
    EXPECT_TRUE(sheet->isVisible());
}

}  // namespace
