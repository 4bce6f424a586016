// SPDX-License-Identifier: MIT
// The crash dialog offscreen: what each button answers, the check box and the note, and the
// form without a crash server, which only offers the folder.

#include "ui/settings/crash_dialog.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "../share/key_presses.h"
#include "core/diagnostics/crash_reporter.h"
#include "ui/settings/crash_dialog_prompt.h"

namespace {

using Choice = CrashPrompt::Choice;

// Drives the crash dialog by its buttons and keys and reads back the answer it leaves, then runs
// it as the prompt of CrashReporter::checkForCrash. The direct tests build the dialog with or
// without a crash server, which decides which widgets exist. The last test goes through the
// pending report on disk, so it has to write that file before it starts the check.
const QString kReport = QStringLiteral("Sondrelix dev (x86_64) on Linux\nSignal 11\n<b>frame</b>");

TEST(CrashDialog, SendCarriesTheNoteAndTheCheckBox) {
    uiTestApp();
    CrashDialog dialog(kReport, true);
    dialog.show();
    // The report contains a <b> tag, so this also proves that the text is shown literally and not
    // read as markup.
    EXPECT_EQ(dialog.reportView()->toPlainText(), kReport);
    EXPECT_TRUE(dialog.reportView()->isReadOnly());
    EXPECT_EQ(dialog.showFolderButton(), nullptr);
    typeText(dialog.noteField(), QStringLiteral("tuning to 1090"));
    dialog.alwaysSendBox()->setChecked(true);
    pressKey(dialog.noteField(), Qt::Key_Return);  // the default button
    const CrashPrompt::Answer answer = dialog.answer();
    EXPECT_EQ(answer.choice, Choice::send);
    EXPECT_EQ(answer.note, QStringLiteral("tuning to 1090"));
    EXPECT_TRUE(answer.alwaysSend);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(CrashDialog, DontSendAndClosingSendNothing) {
    uiTestApp();
    CrashDialog ticked(kReport, true);
    ticked.show();
    ticked.alwaysSendBox()->setChecked(true);
    ticked.dontSendButton()->click();
    EXPECT_EQ(ticked.answer().choice, Choice::dontSend);
    // The tick is reported along with the refusal: choice and alwaysSend are separate parts of the
    // answer.
    EXPECT_TRUE(ticked.answer().alwaysSend);

    CrashDialog escaped(kReport, true);
    escaped.show();
    pressKey(&escaped, Qt::Key_Escape);
    EXPECT_EQ(escaped.answer().choice, Choice::close);
    EXPECT_FALSE(escaped.answer().alwaysSend);
}

TEST(CrashDialog, WithoutACrashServerItOnlyOffersTheFolder) {
    uiTestApp();
    CrashDialog dialog(kReport, false);
    dialog.show();
    // Widgets that do not apply are not created, and their accessors return null, so callers have
    // to check before using them.
    EXPECT_EQ(dialog.sendButton(), nullptr);
    EXPECT_EQ(dialog.noteField(), nullptr);
    EXPECT_EQ(dialog.alwaysSendBox(), nullptr);
    dialog.showFolderButton()->click();
    EXPECT_EQ(dialog.answer().choice, Choice::showFolder);
    EXPECT_FALSE(dialog.answer().alwaysSend);
}

}  // namespace

namespace {

// Answers the next modal dialog with `answer` once it is up.
template <typename Answer>
void answerNextDialog(Answer answer) {
    // The timer fires only once an event loop runs, so this must be called before the code that
    // opens the modal dialog. The callback is copied into the timer, but whatever it captured by
    // reference must still be alive when it fires.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<CrashDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

TEST(CrashDialogPrompt, CheckAtStartShowsTheSavedReportAndOpensItsFolder) {
    uiTestApp();
    QFile pending(CrashReporter::pendingPath());
    ASSERT_TRUE(pending.open(QIODevice::WriteOnly));
    pending.write("Sondrelix dev (x86_64) on Linux\nSignal 11\nframe\n");
    // Closing flushes the report to disk, so the check below reads the whole text.
    pending.close();

    CrashDialogPrompt prompt;
    CrashReporter::Environment env;
    // Only a pointer is stored, so the prompt has to outlive the check.
    env.prompt = &prompt;
    QStringList opened;
    env.openFolder = [&](const QString& folder) { opened.append(folder); };
    QString shown;
    // No crash server in this build: the dialog only offers the folder.
    answerNextDialog([&](CrashDialog& dialog) {
        shown = dialog.reportView()->toPlainText();
        EXPECT_EQ(dialog.sendButton(), nullptr);
        dialog.showFolderButton()->click();
    });
    // Blocks in the dialog's own event loop until the queued callback clicks a button.
    const CrashReporter::CheckResult result = CrashReporter::checkForCrash(env);
    EXPECT_TRUE(result.asked);
    EXPECT_FALSE(result.sent);
    ASSERT_TRUE(result.savedPath.has_value());
    EXPECT_TRUE(shown.contains(QStringLiteral("Signal 11")));
    ASSERT_EQ(opened.size(), 1);
    // The saved report must lie inside the folder that was opened, or the person would be shown
    // the wrong place.
    EXPECT_TRUE(result.savedPath->startsWith(opened[0]));
    // The pending file has to be gone, or the next start would ask about the same crash again.
    EXPECT_FALSE(QFile::exists(CrashReporter::pendingPath()));
}

}  // namespace
