// SPDX-License-Identifier: MIT
// The spectrum map screen offscreen: the grid field and the sharing switch, the band chips and
// the counts they change, the file sheet, the export and "Send now".

#include "ui/share/spectrum_map_screen.h"

#include <memory>

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include "../../core/share/share_fixtures.h"
#include "../design/ui_test_app.h"
#include "core/platform/preference_store.h"
#include "core/share/spectrum_export.h"
#include "core/share/spectrum_share_settings.h"
#include "key_presses.h"
#include "ui/design/buttons.h"
#include "ui/design/dock_controls.h"
#include "ui/design/labels.h"
#include "ui/design/theme.h"
#include "ui/share/file_sheet.h"
#include "ui/share/share_band_chips.h"
#include "ui/share/share_preview_card.h"
#include "ui/share/share_settings_card.h"

namespace {

// The screen's clock. The share settings' clock in open() gives the same second as a QDateTime, so
// the two must change together. The export tests rest on this day: it is the "2024-05-14" in the
// file names they expect.
const Timestamp kNow = fromUnixSeconds(1'715'680'800);  // 2024-05-14 10:00 UTC

// A week of fixture activity: FM and aircraft bands watched, one busy channel in each.
sharetest::Log weekOfActivity() {
    using sharetest::week;
    sharetest::Log log;
    // 680,800 seconds before kNow, a little under eight days.
    const Timestamp first = fromUnixSeconds(1'715'000'000);
    log.band(QStringLiteral("fm"),
             week({
                 {10, 3600},
                 {11, 3600}
    }),
             week({{10, 600}}));
    log.band(QStringLiteral("air"),
             week({
                 {12, 3600}
    }),
             week({{12, 900}}));
    // This entry repeats the pairs of both bands, 10 and 11 from "fm" and 12 from "air", so it has
    // to change when a band above does.
    log.band(QStringLiteral("*"),
             week({
                 {10, 3600},
                 {11, 3600},
                 {12, 3600}
    }),
             week({{10, 600}, {12, 900}}));
    // The channel that must disappear when the aircraft band is switched off. That test searches
    // the file for its frequency in whole hertz, 118100000, so the two must change together.
    log.channel(118.1e6, QStringLiteral("air"), 6,
                week({
                    {12, 300}
    }),
                first, DemodMode::am);
    log.channel(98.5e6, QStringLiteral("fm"), 4,
                week({
                    {10, 200}
    }),
                first, DemodMode::wfm);
    return log;
}

// gtest builds a new fixture for each test, so no preferences, log or screen carry over. A test
// builds the screen first, mostly through open(), and only then uses settings() or preview().
class MapScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        uiTestApp();
        // Light appearance: the colour checks below compare with Theme::light().
        Theme::setCurrent(false);
        store = std::make_unique<PreferenceStore>(QString::fromStdString(dir.file("prefs.json")));
    }

    // Builds the log, then the share settings, then the screen, because the screen's constructor
    // is handed the other two. It needs the store that SetUp() made.
    void open(const sharetest::Log& plain) {
        logFile = std::make_unique<sharetest::ActivityLogFile>(plain);
        ShareEnvironment shareEnv;
        shareEnv.clock = [] { return QDateTime::fromSecsSinceEpoch(1'715'680'800, Qt::UTC); };
        share = std::make_unique<SpectrumShareSettings>(*store, shareEnv);
        SpectrumMapScreen::Environment env;
        env.now = [] { return kNow; };
        env.zone = [] { return QTimeZone(0); };
        // Answers in place of the save panel. It reads chosenPath when the export asks, so a test
        // can set it after open() and change it between two exports.
        env.chooseSavePath = [this](const QString& proposed) {
            proposedNames.push_back(proposed);
            return chosenPath;
        };
        screen = std::make_unique<SpectrumMapScreen>(const_cast<ActivityLog&>(logFile->log()),
                                                     *share, env);
        screen->resize(1100, 900);
        // A child of a hidden window is never visible. Without this the checks for a visible
        // button would fail, and the checks for a hidden one would prove nothing.
        screen->show();
    }

    ShareSettingsCard& settings() { return *screen->settingsCard(); }
    SharePreviewCard& preview() { return *screen->previewCard(); }
    // Lets the coalesced redraw run.
    static void settle() { QCoreApplication::processEvents(); }
    // Only forms the path and creates nothing, so "missing-folder/out.json" leads into a folder
    // that is not there.
    QString path(const char* name) const { return QString::fromStdString(dir.file(name)); }

    // Members are destroyed from last to first: the screen goes before the share settings and the
    // log it was given, and the store and this folder go last. Keep that order when adding
    // members.
    testsupport::TempDir dir;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<sharetest::ActivityLogFile> logFile;
    std::unique_ptr<SpectrumShareSettings> share;
    std::unique_ptr<SpectrumMapScreen> screen;
    // What the save panel answers; without a value it was cancelled, which is how each test
    // starts.
    std::optional<QString> chosenPath;
    QStringList proposedNames;
};

TEST_F(MapScreenTest, EmptyGridLeavesSharingOffAndItsSwitchDisabled) {
    open(sharetest::Log{});
    // An empty field is neither right nor wrong yet, so it gets no mark at all.
    EXPECT_FALSE(settings().gridIcon()->isVisible());
    EXPECT_FALSE(settings().enabledSwitch()->isEnabled());
    EXPECT_EQ(settings().statusLabel()->text(),
              QStringLiteral("Enter your grid square to turn this on."));
    EXPECT_EQ(screen->headerState()->text(), QStringLiteral("Not sharing"));
    // An empty log: no chips, and the four facts at zero.
    EXPECT_TRUE(settings().bandChips()->chips().empty());
    // In order: channels, bands, profiles and hours. Hours keep one decimal below ten, hence
    // "0.0".
    EXPECT_EQ(preview().factValues(),
              (std::array<QString, 4>{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                      QStringLiteral("0.0")}));
    EXPECT_FALSE(preview().sendButton()->isVisible());
}

TEST_F(MapScreenTest, GridFieldWritesEveryKeystrokeAndReturnTidiesAValidSquare) {
    open(sharetest::Log{});
    QLineEdit* field = settings().gridField();
    field->setFocus();
    typeText(field, QStringLiteral("jf96FC"));
    // Checked before settle(): typing writes the setting at once, and only the redraw waits for
    // the event loop.
    EXPECT_EQ(share->grid(), QStringLiteral("jf96FC"));
    settle();
    EXPECT_TRUE(settings().enabledSwitch()->isEnabled());
    EXPECT_EQ(settings().gridIcon()->symbol(), QStringLiteral("checkmark.circle.fill"));

    // Switched on: the header shows the grid as typed, before Return.
    settings().enabledSwitch()->click();
    EXPECT_TRUE(share->enabled());
    settle();
    EXPECT_EQ(screen->headerState()->text(), QStringLiteral("Sharing · jf96FC"));

    // Return rewrites a valid square in its usual letter case, "jf96FC" to "JF96fc", in both the
    // field and the setting.
    pressKey(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(field->text(), QStringLiteral("JF96fc"));
    EXPECT_EQ(share->grid(), QStringLiteral("JF96fc"));

    // An invalid square stays as typed after Return, with the amber mark; sharing is on but
    // nothing can go out, and the status says so instead of "On".
    field->selectAll();
    // The selection made just before lets the typed text replace the old square; otherwise "XX"
    // would be added to "JF96fc".
    typeText(field, QStringLiteral("XX"));
    pressKey(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(field->text(), QStringLiteral("XX"));
    EXPECT_EQ(settings().gridIcon()->symbol(), QStringLiteral("exclamationmark.circle.fill"));
    EXPECT_FALSE(settings().statusLabel()->text().startsWith(QStringLiteral("On")));
    EXPECT_EQ(settings().statusLabel()->palette().color(QPalette::WindowText),
              Theme::light().amber);
    // It can still be switched off.
    EXPECT_TRUE(settings().enabledSwitch()->isEnabled());
}

TEST_F(MapScreenTest, PrecisionHintAndLocationRowFollowTheSwitch) {
    open(sharetest::Log{});
    // Set on the share settings and not through the field, so this also checks that the screen
    // follows changes made elsewhere.
    share->setGrid(QStringLiteral("JF96"));
    share->setPrecise(true);
    settle();
    // Precise sharing is on but the four-character square is too coarse for it, so the hint shows.
    // With the eight characters of "JF96fc12" it goes away, although the switch is still on.
    EXPECT_TRUE(settings().precisionHint()->isVisible());
    // The distance follows the switch and not the square: it says 1 km even while only "JF96" is
    // entered.
    EXPECT_EQ(preview().locationRowText(), QStringLiteral("Your location beyond about 1 km"));
    share->setGrid(QStringLiteral("JF96fc12"));
    settle();
    EXPECT_FALSE(settings().precisionHint()->isVisible());
    settings().preciseSwitch()->click();
    EXPECT_FALSE(share->precise());
    settle();
    EXPECT_EQ(preview().locationRowText(), QStringLiteral("Your location beyond about 5 km"));
}

TEST_F(MapScreenTest, TurningABandOffLowersTheCountsAtOnce) {
    open(weekOfActivity());
    const auto chips = settings().bandChips()->chips();
    // Fixes the chip order that the index below relies on: chips[1] is the aircraft band.
    ASSERT_EQ(settings().bandChips()->ids(),
              (std::vector<QString>{QStringLiteral("fm"), QStringLiteral("air")}));
    const auto before = preview().factValues();
    EXPECT_EQ(before[0], QStringLiteral("2"));

    chips[1]->click();  // aircraft off
    EXPECT_EQ(share->excludedBands(), std::set<QString>{QStringLiteral("air")});
    settle();
    EXPECT_FALSE(settings().bandChips()->chips()[1]->isOn());
    const auto after = preview().factValues();
    EXPECT_EQ(after[0], QStringLiteral("1"));
    // The second value counts bands. The test asks only that it drops, while the channel count
    // must go from 2 to exactly 1.
    EXPECT_LT(after[1].toInt(), before[1].toInt());
    // Nothing of the excluded band is in the file the sheet shows.
    screen->showFile();
    ASSERT_NE(screen->fileSheet(), nullptr);
    // The quotes are part of the search, so only a whole JSON string "air" matches and not a
    // longer word holding those letters.
    EXPECT_FALSE(screen->fileSheet()->text().contains(QStringLiteral("\"air\"")));
    EXPECT_FALSE(screen->fileSheet()->text().contains(QStringLiteral("118100000")));
}

TEST_F(MapScreenTest, FileSheetShowsExactlyTheBytesThatWouldBeSent) {
    open(weekOfActivity());
    // Angle brackets and an ampersand would be changed or lost if the sheet treated its text as
    // markup, and the quotes need escaping in JSON. The sheet must show the first two as typed and
    // the quotes with their backslashes.
    share->setAntenna(QStringLiteral("roof <dipole> & \"mast\""));
    settle();
    screen->showFile();
    FileSheet* sheet = screen->fileSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->text(), QString::fromUtf8(SpectrumExport::json(screen->summary())));
    EXPECT_TRUE(sheet->text().contains(QStringLiteral("roof <dipole> & \\\"mast\\\"")));
    // Return is "Done".
    pressKey(sheet, Qt::Key_Return);
    settle();
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(MapScreenTest, FileSheetTextIsEmptyForBytesThatAreNotUtf8) {
    // The byte 0xff cannot occur in UTF-8. The whole text comes back empty instead of having a
    // replacement character in it, which would show something other than the bytes.
    EXPECT_EQ(FileSheet::textOf(QByteArray("{\"a\": \"\xff\"}")), QString());
    EXPECT_EQ(FileSheet::textOf(QByteArray("{}")), QStringLiteral("{}"));
}

TEST_F(MapScreenTest, ExportWritesTheJsonAndItsCsvBesideIt) {
    open(weekOfActivity());
    share->setGrid(QStringLiteral("JF96fc"));
    settle();
    // The name chosen lacks ".json": the JSON still gets it, so the CSV cannot replace it.
    chosenPath = path("mine");
    screen->exportSummary();
    ASSERT_EQ(proposedNames.size(), 1);
    // The grid square and the day of kNow make up the proposed name. Without a grid, "summary"
    // stands in the square's place, as the next test expects.
    EXPECT_EQ(proposedNames[0], QStringLiteral("sondrelix-JF96fc-2024-05-14.json"));
    QFile json(path("mine.json"));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    // The summary is built again here for the comparison; the fixed clock keeps its dates equal to
    // those in the saved file.
    EXPECT_EQ(json.readAll(), SpectrumExport::json(screen->summary()));
    EXPECT_TRUE(QFile::exists(path("mine.csv")));
    QLabel* message = preview().exportedLabel();
    EXPECT_EQ(message->text(), QStringLiteral("Saved mine.json and its CSV."));
    EXPECT_EQ(message->palette().color(QPalette::WindowText), Theme::light().teal);
}

TEST_F(MapScreenTest, ExportFailureIsAnErrorAndCancelWritesNothing) {
    open(sharetest::Log{});
    chosenPath = std::nullopt;
    screen->exportSummary();
    // value(0) gives an empty string for an empty list, so a panel that was not asked for fails
    // this check and does not stop the program.
    EXPECT_EQ(proposedNames.value(0), QStringLiteral("sondrelix-summary-2024-05-14.json"));
    EXPECT_FALSE(preview().exportedLabel()->isVisibleTo(screen.get()));

    chosenPath = path("missing-folder/out.json");
    screen->exportSummary();
    QLabel* message = preview().exportedLabel();
    EXPECT_TRUE(message->isVisibleTo(screen.get()));
    EXPECT_TRUE(message->text().startsWith(QStringLiteral("Couldn't save: ")));
    EXPECT_EQ(message->palette().color(QPalette::WindowText), Theme::light().amber);
    // When the JSON cannot be written, no CSV may be left on its own either.
    EXPECT_FALSE(QFile::exists(path("missing-folder/out.csv")));
}

TEST_F(MapScreenTest, SendNowAppearsOnlyWithAMapServerAndSaysWhyNothingWent) {
    open(sharetest::Log{});
    share->setGrid(QStringLiteral("JF96fc"));
    share->setEnabled(true);
    settle();
    // No map server: no Send button, and the status says nothing is sent.
    EXPECT_FALSE(preview().sendButton()->isVisible());
    EXPECT_EQ(settings().statusLabel()->text(),
              QStringLiteral("On. No map server is set, so nothing is sent. You can export a "
                             "summary."));

    // Written straight to the store, past the share settings, so the screen does not redraw until
    // something changes through them. The address is the machine's own loopback, so no request
    // could leave it.
    store->setString(SpectrumShareSettings::kEndpointKey,
                     QStringLiteral("http://127.0.0.1:9/sondrelix/atlas/contribute.php"));
    share->setPrecise(false);  // any change redraws
    settle();
    ASSERT_TRUE(preview().sendButton()->isVisible());
    preview().sendButton()->click();
    // Checked right after the click, with no events run between: the empty summary is refused
    // before an upload starts.
    EXPECT_FALSE(share->uploading());
    EXPECT_TRUE(preview().sendNoteLabel()->isVisibleTo(screen.get()));
    EXPECT_TRUE(preview().sendNoteLabel()->text().contains(QStringLiteral("the summary is empty")));
}

TEST_F(MapScreenTest, NewNumberChangesTheContributorShown) {
    open(sharetest::Log{});
    const QString before = settings().contributorLabel()->text();
    EXPECT_EQ(before, share->contributor().left(8) + QStringLiteral("…"));
    share->resetContributor();
    settle();
    // The label shows eight characters, so the new number has to differ within those.
    EXPECT_NE(settings().contributorLabel()->text(), before);
    EXPECT_EQ(screen->summary().contributor, share->contributor());
}

}  // namespace

namespace {

// Sets no chooseSavePath, so the export opens the real file dialog. open() cannot be used here
// because it installs its own answer.
TEST_F(MapScreenTest, SavePanelProposesTheNameAndCancellingWritesNothing) {
    sharetest::Log empty;
    logFile = std::make_unique<sharetest::ActivityLogFile>(empty);
    share = std::make_unique<SpectrumShareSettings>(*store);
    SpectrumMapScreen::Environment env;
    env.now = [] { return kNow; };
    env.zone = [] { return QTimeZone(0); };
    screen =
        std::make_unique<SpectrumMapScreen>(const_cast<ActivityLog&>(logFile->log()), *share, env);
    screen->show();
    QString proposed;
    bool explained = false;
    // Must be queued before exportSummary(), which does not return while the modal dialog is open.
    // The timer fires inside the dialog's own event loop, reads what it shows and closes it.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        proposed = dialog->selectedFiles().value(0);
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            explained |= label->text().startsWith(QStringLiteral("A JSON summary and a CSV"));
        }
        dialog->reject();
    });
    screen->exportSummary();
    // The dialog gives a full path whose folder depends on the machine, so only the end is
    // compared.
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("/sondrelix-summary-2024-05-14.json")));
    EXPECT_TRUE(explained);
    EXPECT_FALSE(preview().exportedLabel()->isVisibleTo(screen.get()));
}

}  // namespace
