// SPDX-License-Identifier: MIT
// The snapshot popover's "Show in file manager" against a fake FileManager1 on a private session
// bus: the program re-runs itself under dbus-run-session and skips when that is missing.
#include <QDBusConnection>
#include <QPushButton>
#include <QUrl>

#include "core/platform/app_paths.h"
#include "fake_file_manager.h"
#include "listen_fixture.h"
#include "ui/listen/snapshot_button.h"
#include "ui/listen/spectrum_card.h"

namespace {

// Searches all levels below the parent and returns the first button whose text matches exactly, or
// nullptr, so callers must check the result. The button still belongs to its parent.
QPushButton* buttonNamed(QWidget* parent, const QString& text) {
    for (QPushButton* b : parent->findChildren<QPushButton*>()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

TEST_F(ListenScreenTest, ShowInFileManagerSelectsTheSavedSnapshot) {
    // Without a session bus the fake can't be reached, so the test is skipped instead of failing.
    if (!QDBusConnection::sessionBus().isConnected()) {
        GTEST_SKIP() << "no private session bus (dbus-run-session missing)";
    }
    // The fake must exist before the button is clicked, so that the call finds someone to answer
    // it.
    FakeFileManagerService fileManager;
    ListenScreen& s = show();
    engine->listen(104'900'000.0, QStringLiteral("fm"), DemodMode::wfm);
    ASSERT_TRUE(waitUntil([&] { return engine->waterfallRevision() > 2; }));
    auto* button = s.card()->findChild<SnapshotButton*>();
    ASSERT_NE(button, nullptr);
    QString path;
    QObject::connect(button, &SnapshotButton::saved, button, [&](const QString& p) { path = p; });
    ASSERT_TRUE(button->take());
    ASSERT_TRUE(waitUntil([&] { return !path.isEmpty(); }));
    ASSERT_TRUE(path.startsWith(AppPaths::pictures() + QStringLiteral("/Sondrelix Snapshots/")));
    ASSERT_NE(button->popover(), nullptr);
    QPushButton* reveal = buttonNamed(button->popover(), QStringLiteral("Show in file manager"));
    ASSERT_NE(reveal, nullptr);
    reveal->click();
    // The call travels over the bus and arrives some time after the click returns.
    ASSERT_TRUE(waitUntil([&] { return !fileManager.fake().calls().empty(); }, 5000));
    const std::vector<QStringList> calls = fileManager.fake().calls();
    // One click must make one call naming one file.
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].size(), 1);
    EXPECT_TRUE(calls[0][0].startsWith(QStringLiteral("file:///")));
    // The folder name holds a blank, which a file URL writes as %20, so the URL is decoded before
    // it is compared with the plain path.
    EXPECT_EQ(QUrl(calls[0][0]).toLocalFile(), path);
    engine->stop();
}

}  // namespace

// The move to the private bus comes first, because the program starts again from the top there and
// Qt keeps the session bus it first connected to. The application follows, as widgets can't be
// made without one.
int main(int argc, char** argv) {
    runUnderPrivateBus(argc, argv, "the snapshot's file manager tests");
    app();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
