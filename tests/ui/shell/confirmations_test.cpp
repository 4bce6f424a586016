// SPDX-License-Identifier: MIT
// Every question the program asks before something that cannot be undone, or that moves a
// person's file: a real Return key (and Escape) on the question as it comes up never goes ahead.
// Only the action's own button does.
#include <algorithm>
#include <functional>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

#include "../library/library_test_support.h"
#include "core/engine/radio_engine.h"
#include "core/library/library.h"
#include "core/platform/null_audio_backend.h"
#include "core/scanner/transmitter.h"
#include "core/station/station_store.h"
#include "shell_fixture.h"
#include "ui/activity/activity_channel_list.h"
#include "ui/library/library_screen.h"
#include "ui/shell/main_window.h"
#include "ui/shell/sidebar.h"
#include "ui/shell/sidebar_stations.h"
#include "ui/transmitters/transmitter_detail.h"

namespace {

// One question: how to bring it up, and whether what it would destroy is still there.
struct Question {
    const char* name;
    QString text;
    std::function<QMessageBox*()> ask;
    std::function<bool()> intact;
};

// The key goes where a person's key would: to the widget with the focus in the question.
void pressOn(QMessageBox* box, Qt::Key key) {
    box->activateWindow();
    spinUntil([&] { return box->isActiveWindow(); }, 1000);
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr || !box->isAncestorOf(target)) {
        target = box->focusWidget() != nullptr ? box->focusWidget() : box;
    }
    QTest::keyClick(target, key);
}

class Confirmations : public ::testing::Test {
protected:
    void SetUp() override {
        // A paired station that nothing answers at (port 9 on the loopback refuses at once).
        qputenv("SONDRELIX_DEBUG_STATION", "127.0.0.1:9");
        app = makeShellApp();
        qunsetenv("SONDRELIX_DEBUG_STATION");
        window = app->openWindow(Screen::of(Screen::Kind::home));
        window->resize(1100, 720);
        window->show();
    }
    void TearDown() override {
        delete window.data();
        app.reset();
    }

    std::unique_ptr<SondrelixApp> app;
    QPointer<MainWindow> window;
};

TEST_F(Confirmations, ReturnAndEscapeNeverGoAhead) {
    // The recordings screen on its own library: a clip of the program's own (to the Bin) and an
    // outside file (off the list).
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Library library(dir.filePath(QStringLiteral("library.json")), false);
    Recording own =
        librarytest::clipAt(dir.filePath(QStringLiteral("own.wav")), 1.0, QStringLiteral("Own"));
    own.externalPath.reset();
    QDir().mkpath(QFileInfo(own.url()).path());
    QFile::remove(own.url());
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("own.wav")), own.url()));
    library.add(own);
    const Recording outside = librarytest::clipAt(dir.filePath(QStringLiteral("outside.wav")), 1.0,
                                                  QStringLiteral("Outside"));
    library.add(outside);
    LibraryScreen::Services services;
    services.radio = &app->radio();
    services.library = &library;
    services.audio = std::make_unique<NullAudioBackend>();
    services.reveal = [](const QString&) {};
    services.openFolder = [](const QString&) {};
    LibraryScreen recordings(std::move(services));
    recordings.resize(1100, 720);
    recordings.show();
    const auto listed = [&library](const Recording& r) {
        return std::any_of(library.items().begin(), library.items().end(),
                           [&](const Recording& item) { return item.id == r.id; });
    };

    // The activity list's "forget everything", and one transmitter's "forget".
    const Timestamp now = fromUnixSeconds(1'800'000'000);
    ActivityChannelList channels([](double) { return WeekProfile(24); }, [now] { return now; });
    channels.show();
    QSignalSpy cleared(&channels, &ActivityChannelList::clearConfirmed);
    Transmitter transmitter;
    transmitter.id = QUuid::createUuid();
    transmitter.channel = 446'006'250;
    transmitter.presetID = QStringLiteral("pmr");
    transmitter.tag = QStringLiteral("A");
    transmitter.firstHeard = now;
    transmitter.lastHeard = now;
    TransmitterDetail detail(
        transmitter, {}, [now] { return now; }, QTimeZone::utc());
    detail.show();
    QSignalSpy forgotten(&detail, &TransmitterDetail::forgetRequested);

    // The sidebar's "remove this station".
    SidebarStations* stations = window->sidebar()->stations();
    const auto paired = [this] {
        return app->stations().station(QStringLiteral("debug")).has_value();
    };
    ASSERT_TRUE(paired());

    const Question questions[] = {
        {"recording to the Bin",   QStringLiteral("Move this recording to the Bin?"),
         [&] { return recordings.confirmDelete(own); },
         [&] { return listed(own) && QFile::exists(own.url()); }                               },
        {"recording off the list", QStringLiteral("Remove this recording from the list?"),
         [&] { return recordings.confirmDelete(outside); }, [&] { return listed(outside); }    },
        {"all activity history",   QStringLiteral("Forget all activity history?"),
         [&] {
             channels.clearButton()->click();
             return channels.confirmation();
         },                                                 [&] { return cleared.isEmpty(); }  },
        {"a transmitter",          QStringLiteral("Forget Transmitter A?"),
         [&] {
             detail.forgetButton()->click();
             return detail.confirmation();
         },                                                 [&] { return forgotten.isEmpty(); }},
        {"a station",              QStringLiteral("Remove Sondrelix Station?"),
         [&] {
             stations->confirmRemoval(*app->stations().station(QStringLiteral("debug")));
             return stations->removeConfirmation();
         },                                                 paired                             },
    };
    for (const Question& question : questions) {
        SCOPED_TRACE(question.name);
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            SCOPED_TRACE(key == Qt::Key_Escape ? "Escape" : "Return");
            QPointer<QMessageBox> box = question.ask();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), question.text);
            ASSERT_TRUE(spinUntil([&] { return box->isVisible(); }));
            // The title bar holds its title whole, in a bold title font a little larger than
            // the box's, beside a window manager's buttons.
            QFont bar = box->font();
            bar.setBold(true);
            bar.setPointSizeF(bar.pointSizeF() * 1.15);
            EXPECT_LE(QFontMetrics(bar).horizontalAdvance(box->windowTitle()) + 100, box->width())
                << "the title bar cuts \"" << box->windowTitle().toStdString() << '"';
            ASSERT_NE(box->defaultButton(), nullptr);
            EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Cancel"));
            pressOn(box, key);
            // Answered, the question goes away (and a new one can be asked). The key was sent
            // outside any event loop, so its deferred deletion is asked for here.
            EXPECT_TRUE(spinUntil([&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return box.isNull();
            })) << "the question stayed open";
            EXPECT_TRUE(question.intact()) << "went ahead";
        }
    }

    // The action's own button still goes ahead (so the checks above can see it happen).
    for (const Question& question : questions) {
        SCOPED_TRACE(question.name);
        QMessageBox* box = question.ask();
        QAbstractButton* action = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == QMessageBox::DestructiveRole) {
                action = button;
            }
        }
        ASSERT_NE(action, nullptr);
        action->click();
        QApplication::processEvents();
        EXPECT_FALSE(question.intact());
    }
}

}  // namespace
