// SPDX-License-Identifier: MIT
// The sheets that belong to no screen, in both appearances, through the layout audit's look at
// the widgets: no text is cut and no widget reaches past its parent. With
// SONDRELIX_SHEET_SHOTS naming a folder, each sheet is also saved there as a PNG to look at.

#include <functional>
#include <memory>

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "core/engine/engine_capture.h"
#include "core/platform/preference_store.h"
#include "scoped_env.h"
#include "settings_test_engine.h"
#include "ui/design/audit_scan.h"
#include "ui/design/design_system.h"
#include "ui/design/sheet_placement.h"
#include "ui/settings/first_run_guide.h"
#include "ui/settings/settings_sheet.h"
#include "ui/share/file_sheet.h"

namespace {

struct Sheet {
    const char* name;
    std::function<std::unique_ptr<QWidget>(PreferenceStore&)> make;
};

const char kSummary[] =
    "{\n  \"bands\" : [\n    {\n      \"band\" : \"fm\",\n      \"observedSeconds\" : [ 3600, 0 ]"
    "\n    }\n  ],\n  \"grid\" : \"JF96fc\",\n  \"schema\" : \"sondrelix.spectrum-summary/1\"\n}";

std::unique_ptr<QWidget> guideAt(PreferenceStore& store, int step) {
    return std::make_unique<FirstRunGuide>(
        testEngine(), [](const Screen&) {}, step, &store);
}

const Sheet kSheets[] = {
    {"settings",
     [](PreferenceStore& store) {
         return std::make_unique<SettingsSheet>(testEngine(), SettingsSheetEnvironment{&store, {}});
     }                                                                                        },
    {"guide-plug-in", [](PreferenceStore& store) { return guideAt(store, 0); }                },
    {"guide-antenna", [](PreferenceStore& store) { return guideAt(store, 1); }                },
    {"guide-pick",    [](PreferenceStore& store) { return guideAt(store, 2); }                },
    {"file",
     [](PreferenceStore&) { return std::make_unique<FileSheet>(QString::fromUtf8(kSummary)); }},
};

void lookAt(bool receiver) {
    testsupport::TempDir dir;
    PreferenceStore store(QString::fromStdString(dir.file("preferences.json")));
    const QString shots = qEnvironmentVariable("SONDRELIX_SHEET_SHOTS");
    for (const bool dark : {false, true}) {
        applyAppearance(dark);
        for (const Sheet& sheet : kSheets) {
            const QString name = QString::fromLatin1(sheet.name)
                                 + (receiver ? QStringLiteral("-receiver") : QString())
                                 + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
            SCOPED_TRACE(name.toStdString());
            std::unique_ptr<QWidget> widget = sheet.make(store);
            widget->show();
            QApplication::processEvents();
            if (!shots.isEmpty()) {
                QDir().mkpath(shots);
                widget->grab().save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
            }
            const QStringList problems = LayoutAuditScan::problems({widget.get()});
            EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        }
    }
    applyAppearance(false);
}

}  // namespace

// Runs first: the engine lists no receiver until the next test pretends one.
TEST(SheetsLayout, WithoutAReceiver) {
    uiTestApp();
    ASSERT_TRUE(testEngine().devices().empty());
    lookAt(false);
}

TEST(SheetsLayout, WithAReceiver) {
    uiTestApp();
    EngineCapture::pretendReceiver(testEngine());
    lookAt(true);
}

// Settings can be taller than the smallest window. Over a lower window the sheet is as high as the
// window and its cards scroll, with Done in view; when the window grows, the sheet takes its whole
// height again. It was 633 points high over a 600 point window, covering its title bar and running
// past its bottom.
TEST(SheetsLayout, SettingsFitsItsWindow) {
    uiTestApp();
    testsupport::TempDir dir;
    PreferenceStore store(QString::fromStdString(dir.file("preferences.json")));
    QWidget window;
    window.resize(860, 600);
    window.show();
    auto* sheet = new SettingsSheet(testEngine(), SettingsSheetEnvironment{&store, {}}, &window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Lower than the sheet, as the smallest window is with a receiver's settings listed.
    window.resize(860, std::min(600, sheet->sizeHint().height() - 80));
    QApplication::processEvents();
    keepSheetCentred(sheet, &window);
    sheet->show();
    QApplication::processEvents();
    ASSERT_GT(sheet->sizeHint().height(), window.height());
    EXPECT_LE(sheet->frameGeometry().height(), window.frameGeometry().height());
    EXPECT_GT(sheet->scrollArea()->verticalScrollBar()->maximum(), 0);
    const QStringList problems = LayoutAuditScan::problems({&window, sheet});
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();

    window.resize(1100, 900);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    EXPECT_EQ(sheet->height(), sheet->sizeHint().height());
    EXPECT_EQ(sheet->scrollArea()->verticalScrollBar()->maximum(), 0);
    sheet->close();
}
