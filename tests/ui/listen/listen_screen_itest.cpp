// SPDX-License-Identifier: MIT
// The Listen screen over the real engine on the emulated receiver (demo scene: FM with RDS at
// 104.9 MHz, airband voice) with the silent audio backend.
#include <memory>
#include <string>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QThread>
#include <gtest/gtest.h>

#include "core/common/formatters.h"
#include "core/engine/radio_engine.h"
#include "core/platform/app_paths.h"
#include "core/platform/null_audio_backend.h"
#include "core/radio/bookmark_store.h"
#include "core/radio/radio_settings.h"
#include "listen_fixture.h"
#include "msi_emulator.h"
#include "ui/design/audit_scan.h"
#include "ui/design/buttons.h"
#include "ui/design/design_system.h"
#include "ui/design/labels.h"
#include "ui/design/recording_dot.h"
#include "ui/design/signal_meter.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"
#include "ui/listen/listen_column_layout.h"
#include "ui/listen/listen_dock.h"
#include "ui/listen/listen_hero.h"
#include "ui/listen/listen_screen.h"
#include "ui/listen/now_on_air.h"
#include "ui/listen/quiet_band_helper.h"
#include "ui/listen/reception_status.h"
#include "ui/listen/replay_banner.h"
#include "ui/listen/snapshot_button.h"
#include "ui/listen/snapshot_card.h"
#include "ui/listen/snapshot_rules.h"
#include "ui/listen/spectrum_card.h"
#include "ui/listen/spectrum_view.h"
#include "ui/listen/waterfall_view.h"
#include "ui/listen/zoom_control.h"

namespace {

// Walks the power button through one whole session using the space bar alone, and checks after
// each step that button, caption and card notice follow the engine's activity.
TEST_F(ListenScreenTest, PowerButtonFollowsTheActivityAndTheSpaceBar) {
    ListenScreen& s = show();
    PowerButton* power = s.hero()->powerButton();
    ASSERT_FALSE(engine->devices().empty());
    EXPECT_FALSE(power->isOn());
    EXPECT_TRUE(power->isEnabled());
    EXPECT_EQ(s.hero()->powerCaption()->text(), QStringLiteral("Listen"));
    EXPECT_EQ(s.card()->notice(), SpectrumCard::Notice::quickStart);

    // The key press goes to the screen itself, so the focus must not rest on a child that would
    // use the key.
    s.setFocus();
    pressSpace(&s);
    ASSERT_EQ(engine->activity(), Activity::listening);
    EXPECT_TRUE(power->isOn());
    EXPECT_EQ(s.hero()->powerCaption()->text(), QStringLiteral("Stop"));
    EXPECT_EQ(s.card()->notice(), SpectrumCard::Notice::none);

    // 300 MHz lies in the 250 to 420 MHz range the receiver can't tune. The notice must appear
    // while listening goes on, and leave again at 200 MHz without a restart.
    engine->setFrequency(300'000'000);
    EXPECT_EQ(s.card()->notice(), SpectrumCard::Notice::outOfReach);
    engine->setFrequency(200'000'000);
    EXPECT_EQ(s.card()->notice(), SpectrumCard::Notice::none);

    // A focused button keeps the space bar to itself.
    s.hero()->modeBadge()->setFocus();
    pressSpace(s.hero()->modeBadge());
    EXPECT_EQ(engine->activity(), Activity::listening);
    // The space bar may have opened the badge's popover. It is closed so that the next press
    // reaches the screen and not the popup.
    if (s.hero()->modePopover()) {
        s.hero()->modePopover()->close();
    }

    // The focus has to come back from the badge first, or this press would go the way of the last
    // one and the radio would keep running.
    s.setFocus();
    pressSpace(&s);
    EXPECT_EQ(engine->activity(), Activity::idle);
    EXPECT_EQ(s.hero()->powerCaption()->text(), QStringLiteral("Listen"));
}

TEST_F(ListenScreenTest, NoReceiverDisablesPower) {
    // The emulator is emptied and the engine told to look again before the screen is built, so the
    // screen starts without a receiver instead of losing one.
    msiemu::reset();
    engine->refreshDevices();
    ListenScreen& s = show();
    ASSERT_TRUE(engine->devices().empty());
    EXPECT_FALSE(s.hero()->powerButton()->isEnabled());
    // Drawn disabled, not as the live accent disc.
    const QImage disc = s.hero()->powerButton()->grab().toImage();
    // One pixel inside the disc is compared with the accent colour of the theme the screen uses,
    // so the check holds in light and dark alike.
    EXPECT_NE(disc.pixelColor(8, 22).rgb(), themeFor(&s).accent.rgb());
    EXPECT_EQ(s.card()->notice(), SpectrumCard::Notice::plugIn);
    s.setFocus();
    // The space bar is a second way to start, so it must be refused as well; a disabled button
    // alone would not stop it.
    pressSpace(&s);
    EXPECT_EQ(engine->activity(), Activity::idle);
}

TEST_F(ListenScreenTest, CardSplitsItsHeightAndHideListDropsSections) {
    ListenScreen& s = show();
    // The hero and dock heights depend on fonts and style, so they are measured and the window
    // height is built around them. The card's share then comes out the same on each machine.
    const int measured = s.hero()->sizeHint().height() + s.dock()->sizeHint().height();
    // Hero and dock measured, card between: 3 sections, 2 gaps.
    const int height = 401 + 32 + 32 + measured;
    s.resize(1100, height);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(s.column()->lastCardHeight(), 401);
    EXPECT_EQ(s.card()->spectrum()->height(), 160);
    EXPECT_EQ(s.card()->waterfall()->height(), 240);

    // The list is read when the column lays itself out, so setting the same rectangle again is
    // enough to apply it. With only the card left there are no gaps, and it gets everything but
    // the margins of 32.
    qputenv("SONDRELIX_DEBUG_HIDE", "hero,dock");
    s.column()->setGeometry(s.rect());
    EXPECT_DOUBLE_EQ(s.column()->lastCardHeight(), height - 32);
    EXPECT_EQ(s.hero()->height(), 0);
    // The variable belongs to the whole process and would hide sections in later tests. The checks
    // above are EXPECTs, which do not leave the test, so this line is reached even when one fails.
    qunsetenv("SONDRELIX_DEBUG_HIDE");
    // The column never raises the window's minimum.
    EXPECT_EQ(s.column()->minimumSize(), QSize(0, 0));
}

TEST_F(ListenScreenTest, RdsIsShownLiterallyAndFiledSafely) {
    ListenScreen& s = show();
    engine->listen(104'900'000.0, QStringLiteral("fm"), DemodMode::wfm);
    // The station name is put together from several RDS groups, so it arrives some time after the
    // sound; hence the long limit of 20 s.
    ASSERT_TRUE(waitUntil([&] { return engine->rds().stationName.has_value(); }, 20'000));
    EXPECT_TRUE(s.hero()->nowOnAir()->isVisible());
    EXPECT_EQ(s.hero()->nowOnAir()->stationName(), *engine->rds().stationName);

    // Station names come off the air and can hold anything. This one carries markup and a path,
    // and goes straight to the card, as the demo station sends nothing like it.
    RDSInfo hostile;
    hostile.stationName = QStringLiteral("<b>x</b>/../");
    hostile.radioText = QStringLiteral("<i>y</i>");
    s.hero()->nowOnAir()->setRds(hostile);
    EXPECT_EQ(s.hero()->nowOnAir()->stationName(), QStringLiteral("<b>x</b>/../"));
    const auto labels = s.hero()->nowOnAir()->findChildren<QLabel*>();
    for (const QLabel* label : labels) {
        // A QLabel guesses the format by default and would draw "<b>x</b>" as a bold x. Plain text
        // has to be set on each label for the characters to show as received.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    const QString stem =
        snapshot_rules::fileStem(QDateTime::currentDateTime(), *hostile.stationName);
    // A slash in the stem would be read as a folder, and the "/../" in this name would lead out of
    // the snapshot folder.
    EXPECT_FALSE(stem.contains(QLatin1Char('/')));
    engine->stop();
}

// After Stop the hero shows nothing live: no lit bar, no station on air, and the status says so.
TEST_F(ListenScreenTest, StopLeavesNoLevelAndNoStationOnAir) {
    ListenScreen& s = show();
    engine->listen(104'900'000.0, QStringLiteral("fm"), DemodMode::wfm);
    auto* meter = s.hero()->findChild<SignalMeter*>();
    ASSERT_NE(meter, nullptr);
    // All three live signs must be up before Stop is pressed. If one were still missing, the
    // checks below could pass without Stop having cleared anything.
    ASSERT_TRUE(waitUntil(
        [&] {
            return engine->rds().stationName.has_value() && meter->lit() > 0
                   && s.hero()->status()->text() == QStringLiteral("Signal on this channel");
        },
        20'000));
    ASSERT_TRUE(s.hero()->nowOnAir()->isVisible());

    // The same button starts and stops, so pressing it while listening means Stop. Nothing waits
    // after it: status, meter and card must be cleared by the time the call returns.
    s.hero()->pressPower();
    ASSERT_EQ(engine->activity(), Activity::idle);
    EXPECT_EQ(s.hero()->status()->text(), QStringLiteral("Not listening"));
    EXPECT_EQ(meter->lit(), 0);
    EXPECT_FALSE(s.hero()->nowOnAir()->isVisible());
}

// In the smallest window (860 x 600, the screen 639 wide) and the usual one (1100 x 720), while
// listening to the demo FM station with its RDS: nothing in the hero or the dock is squeezed below
// the width it needs (a cut " MHz", mode badge or status, a dock title under its Auto box). The
// on-air card gives up its width first and steps aside when it cannot show its heading and the
// station name whole.
TEST_F(ListenScreenTest, TextsStayWholeAtTheSmallestAndTheUsualSize) {
    ListenScreen& s = show();
    engine->listen(104'900'000.0, QStringLiteral("fm"), DemodMode::wfm);
    // Both texts are awaited because the hero is fullest with them; measured earlier, it might fit
    // only because the card was still empty.
    ASSERT_TRUE(
        waitUntil([&] { return engine->rds().stationName && engine->rds().radioText; }, 20'000));
    struct Row {
        const char* name;
        QSize size;
        bool card;
    };
    // The sizes are those of the screen inside the window, not of the window named in the first
    // column. The last field says whether the on-air card is expected to show.
    const Row rows[] = {
        {"860 x 600",  {639, 494}, false},
        {"1100 x 720", {879, 614}, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        s.resize(row.size);
        // The condition is never true, so this simply lets 100 ms pass for the new size to settle.
        // The result is meant to be ignored.
        waitUntil([] { return false; }, 100);
        for (QWidget* section :
             {static_cast<QWidget*>(s.hero()), static_cast<QWidget*>(s.dock())}) {
            for (QWidget* w : section->findChildren<QWidget*>()) {
                // Hidden widgets, such as the dock variants not in use, can keep the geometry of
                // an earlier layout, so their sizes say nothing about this one.
                if (!w->isVisible()) {
                    continue;
                }
                // Many widgets go through the same checks, so class and text are put into the
                // trace; without them a failure would not tell which one was squeezed.
                QString what = QString::fromLatin1(w->metaObject()->className());
                if (auto* label = qobject_cast<QLabel*>(w)) {
                    what += QStringLiteral(" ") + label->text();
                }
                if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                    what += QStringLiteral(" ") + button->text();
                }
                SCOPED_TRACE(what.toStdString());
                const QSize least = w->minimumSizeHint();
                // A plain widget without a layout returns an invalid hint, which means it states
                // no minimum, so there is nothing to compare.
                if (least.isValid()) {
                    EXPECT_GE(w->width(), least.width());
                }
                const auto* label = qobject_cast<QLabel*>(w);
                // For a label on one line the size hint is the width of its whole text, so
                // anything narrower cuts it. A wrapping label may well be narrower than its hint
                // and is left out.
                if (label && !label->wordWrap()) {
                    EXPECT_GE(w->width(), w->sizeHint().width());
                }
                // A widget's geometry is given in its parent's coordinates, so the parent's own
                // rect is the right frame to compare with.
                EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()));
            }
        }
        // The layout audit agrees: nothing cut, clipped or drawn past its parent.
        const QStringList problems = LayoutAuditScan::problems({&s});
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        NowOnAir* card = s.hero()->nowOnAir();
        EXPECT_EQ(card->isVisible(), row.card);
        if (row.card) {
            // Visible means whole: the card may shrink to its smallest width but no further, and
            // it stops growing at 380 however wide the window is.
            EXPECT_GE(card->width(), card->smallestWidth());
            EXPECT_LE(card->width(), 380);
        }
    }
    engine->stop();
}

// On a quiet band the helper shows above the card at every size; in the smallest window (the
// screen 494 high) it takes its short form, so that the card keeps its 160 and the dock stays
// whole above the bottom edge.
TEST_F(ListenScreenTest, QuietBandHelperTakesItsShortFormInTheSmallestWindow) {
    ListenScreen& s = show();
    engine->setMode(DemodMode::am);
    // 118.1 MHz belongs to the air preset, one of the bands on which the helper shows while
    // listening.
    engine->listen(118'100'000.0, QStringLiteral("air"), DemodMode::am);
    ASSERT_EQ(engine->activity(), Activity::listening);
    struct Row {
        const char* name;
        QSize size;
        bool compact;
    };
    // The small size comes twice, the second time after the large one, so the helper must also go
    // back to its short form and not only start in it.
    const Row rows[] = {
        {"860 x 600",       {639, 494}, true },
        {"1100 x 720",      {879, 614}, false},
        {"860 x 600 again", {639, 494}, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        s.resize(row.size);
        waitUntil([] { return false; }, 100);
        EXPECT_TRUE(s.helper()->isVisible());
        EXPECT_EQ(s.helper()->isCompact(), row.compact);
        // QRect::bottom() is the last row inside, top + height - 1. A dock that ends right at the
        // edge of a screen 494 high therefore gives 493.
        EXPECT_LE(s.dock()->geometry().bottom(), s.height() - 1);
        EXPECT_GE(s.card()->height(), 160);
        const QStringList problems = LayoutAuditScan::problems({&s});
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    }
    engine->stop();
}

// The radio text keeps to two lines at the card's width, cut at the end of the second.
TEST_F(ListenScreenTest, RadioTextKeepsToTwoLines) {
    const QFont font = TypeScale::callout();
    const QString longText = QStringLiteral(
        "Skylark 104.9 - music all day on the demo band, news on the hour, the "
        "weather at twenty past");
    struct Row {
        const char* name;
        QString text;
        double width;
        int lines;
        bool cut;
    };
    // Forty letters without a blank leave nowhere to break, so the text has to be split inside the
    // word to stay within the width.
    const QString word(40, QLatin1Char('W'));
    const Row rows[] = {
        {"short, one line", QStringLiteral("Skylark"), 200,  1, false},
        {"long, wide card", longText,                  1000, 1, false},
        {"long, two lines", longText,                  330,  2, false},
        {"long, narrow",    longText,                  150,  2, true },
        {"one long word",   word,                      150,  2, true },
        {"empty",           QString(),                 200,  0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString shown = NowOnAir::elideToLines(row.text, font, row.width, 2);
        // Splitting an empty string gives a list with one empty entry, not an empty list, so the
        // case of no lines is set apart.
        const QStringList lines = shown.isEmpty() ? QStringList() : shown.split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), row.lines);
        // The ellipsis character is the sign of a cut, so it must be there when text was dropped
        // and absent when everything fitted.
        EXPECT_EQ(shown.endsWith(QChar(0x2026)), row.cut);
        for (const QString& line : lines) {
            EXPECT_LE(QFontMetricsF(font).horizontalAdvance(line), row.width);
        }
        if (!row.cut) {
            // A line break takes the place of a blank. Turning the breaks back into blanks must
            // give the original text, which proves that no word was lost or doubled. The copy is
            // needed because replace() changes the string it is called on.
            EXPECT_EQ(QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' ')), row.text);
        }
    }
    // The card keeps the whole text for copying and shows the cut one.
    NowOnAir card;
    RDSInfo rds;
    rds.stationName = QStringLiteral("SKYLARK");
    rds.radioText = longText;
    card.setRds(rds);
    // 200 is too narrow for the long text on two lines, so the shown text has to be cut. The
    // height is asked for after the RDS is set, because the hint depends on the content.
    card.resize(200, card.sizeHint().height());
    card.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(card.radioText(), longText);
    EXPECT_TRUE(card.shownRadioText().endsWith(QChar(0x2026)));
}

TEST_F(ListenScreenTest, BookmarkNamesFollowThePreset) {
    ListenScreen& s = show();
    engine->setFrequency(118'100'000);
    // The dock holds a widget for each variant, each with its own buttons, so only the one in use
    // is searched. The star is the first round button in it.
    auto stars = s.dock()->variantWidget(s.dock()->variant())->findChildren<RoundIconButton*>();
    ASSERT_FALSE(stars.isEmpty());
    stars.front()->click();
    ASSERT_FALSE(bookmarks->items().empty());
    const ListenPreset* air = Presets::preset(118'100'000);
    ASSERT_NE(air, nullptr);
    bool found = false;
    // The whole list is searched instead of its first entry, so the test does not depend on where
    // a new bookmark is placed or on what was stored before.
    for (const auto& b : bookmarks->items()) {
        found = found || b.name == air->name + QStringLiteral(" 118.100 MHz");
    }
    EXPECT_TRUE(found);
}

// Variants are numbered from the widest, 0, to the narrowest, 2. The dock must choose again when a
// visible window is resized, not only when it is first shown.
TEST_F(ListenScreenTest, DockPicksTheWidestVariantThatFits) {
    ListenScreen& s = show({1400, 720});
    EXPECT_EQ(s.dock()->variant(), 0);
    s.resize(400, 720);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.dock()->variant(), 2);
}

TEST_F(ListenScreenTest, SnapshotIsRenderedWithoutControlsAndNamedUniquely) {
    engine->listen(104'900'000.0, QStringLiteral("fm"), DemodMode::wfm);
    // A few waterfall rows must have arrived first, so that the card has a real picture to draw.
    ASSERT_TRUE(waitUntil([&] { return engine->waterfallRevision() > 5; }));
    const QDateTime when = QDateTime::currentDateTime();
    SnapshotCard card(*engine, when);
    // The factor is pixels per point: the card is 1200 points wide, so 2.0 gives 2400 pixels. Its
    // height depends on the content, so it is read from the card and only the ratio is checked.
    const QImage image = card.render(2.0);
    EXPECT_EQ(image.width(), 2400);
    const int points = card.height();
    EXPECT_EQ(image.height(), 2 * points);
    EXPECT_GT(points, 601);
    EXPECT_TRUE(card.findChildren<ZoomControl*>().isEmpty());
    EXPECT_TRUE(card.findChildren<SnapshotButton*>().isEmpty());

    // Two shots in one second get two files; the first is never replaced.
    const QString folder = QDir::temp().filePath(
        QStringLiteral("listen_snapshots_%1").arg(QCoreApplication::applicationPid()));
    QDir(folder).removeRecursively();
    const QString stem = snapshot_rules::fileStem(when, engine->currentTitle());
    // Both calls get the same stem, so the second has to find another name by itself. An empty
    // path would mean that nothing was saved.
    const QString first = SnapshotButton::save(image, folder, stem);
    const QString second = SnapshotButton::save(image, folder, stem);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    // The size is read back from the file on disk, which shows that the first shot is still
    // complete after the second was written.
    EXPECT_EQ(QImageReader(first).size(), QSize(2400, 2 * points));
    QDir(folder).removeRecursively();
    engine->stop();
}

TEST_F(ListenScreenTest, SnapshotButtonSavesOnAWorkerAndCopiesOneImage) {
    ListenScreen& s = show();
    engine->listen(104'900'000.0, QStringLiteral("fm"), DemodMode::wfm);
    ASSERT_TRUE(waitUntil([&] { return engine->waterfallRevision() > 2; }));
    auto* button = s.card()->findChild<SnapshotButton*>();
    ASSERT_NE(button, nullptr);
    QStringList saved;
    // The connection is made before the shot is taken, so the signal can't be missed. Each path is
    // kept in a list, so that a second signal would show as well.
    QObject::connect(button, &SnapshotButton::saved, button, [&](const QString& p) { saved << p; });
    ASSERT_TRUE(button->take());
    // The file is written on a worker, so take() returning true means only that the work has
    // begun. The path arrives later, through the event loop.
    ASSERT_TRUE(waitUntil([&] { return saved.size() == 1; }));
    const QString path = saved.at(0);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.startsWith(AppPaths::pictures() + QStringLiteral("/Sondrelix Snapshots/")));
    ASSERT_NE(button->popover(), nullptr);
    auto buttons = button->popover()->findChildren<QPushButton*>();
    QPushButton* copy = nullptr;
    // The popover has several buttons and no accessor for this one, so it is found by the text the
    // user sees.
    for (QPushButton* b : buttons) {
        if (b->text() == QStringLiteral("Copy")) {
            copy = b;
        }
    }
    ASSERT_NE(copy, nullptr);
    copy->click();
    // The button confirms on itself right after the click, and the clipboard already holds an
    // image by then.
    EXPECT_EQ(copy->text(), QStringLiteral("Copied"));
    EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
    engine->stop();
}

TEST_F(ListenScreenTest, ReplayDragSeeksOnceOnRelease) {
    // A replay needs a recording; the banner's slider logic is exercised directly.
    ReplayBanner banner(*engine);
    banner.resize(800, 40);
    banner.show();
    QSlider* slider = banner.slider();
    // A slider knows only whole numbers, so positions are seconds times kScale. This range stands
    // for a recording of 120 s.
    slider->setRange(0, 120 * ReplayBanner::kScale);
    std::vector<double> seeks;
    QObject::connect(&banner, &ReplayBanner::seekRequested, &banner,
                     [&](double t) { seeks.push_back(t); });
    // Setting the slider down by code sends the same signals as a mouse press, so the drag runs
    // through the banner's own handlers without real mouse events.
    slider->setSliderDown(true);
    for (int s = 10; s <= 95; s += 5) {
        slider->setSliderPosition(s * ReplayBanner::kScale);
        // The label has to follow each of the 18 positions from 10 to 95 s, even though playback
        // itself does not move yet.
        EXPECT_EQ(banner.positionLabel()->text(), formatDuration(s));
    }
    ASSERT_TRUE(banner.scrubbing().has_value());
    // While the slider is held, the banner keeps the position in seconds, converted back from the
    // slider's units.
    EXPECT_DOUBLE_EQ(*banner.scrubbing(), 95);
    EXPECT_EQ(seeks.size(), 0u);  // nothing sought while dragging
    // Letting go ends the drag: the kept position is cleared and sent out as a single seek to 95,
    // the last place reached, not one for each step on the way.
    slider->setSliderDown(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(banner.scrubbing().has_value());
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(seeks.at(0), 95);
    // A page step on the groove seeks at once.
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCoreApplication::processEvents();
    EXPECT_EQ(seeks.size(), 2u);
}

}  // namespace
