// SPDX-License-Identifier: MIT
// The scanner screen on a real engine without a receiver: controls call the engine, the list
// and band map follow the published state, and rows keep their identity across refreshes.
#include "ui/scanner/scanner_screen.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "core/engine/engine_capture.h"
#include "core/engine/radio_engine.h"
#include "core/platform/null_audio_backend.h"
#include "monitor_fixtures.h"
#include "ui/design/buttons.h"
#include "ui/design/card.h"
#include "ui/design/empty_state.h"
#include "ui/design/labels.h"
#include "ui/design/screen_header.h"
#include "ui/design/scroll.h"
#include "ui/design/theme.h"
#include "ui/scanner/scanner_band_map.h"
#include "ui/scanner/scanner_flow_chips.h"
#include "ui/scanner/scanner_panorama_row.h"
#include "ui/scanner/scanner_rules.h"
#include "ui/scanner/scanner_signal_delegate.h"
#include "ui/scanner/scanner_signal_list.h"
#include "ui/scanner/scanner_signal_model.h"
#include "window_mouse.h"

namespace {

const Timestamp kNow = fromUnixSeconds(1'800'000'000);

class ScannerScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        uiTestApp();
        RadioEngine::Environment env;
        env.audioBackend = std::make_unique<NullAudioBackend>();
        env.startPlugMonitor = false;
        env.ringFloats = 1u << 16;
        radio = std::make_unique<RadioEngine>(std::move(env));
        screen = std::make_unique<ScannerScreen>(*radio, [] { return kNow; });
        screen->resize(1100, 720);
    }

    void present(const std::vector<ActiveSignal>& found, bool scanning = false,
                 const std::vector<BandPanorama>& panoramas = {}) {
        // The screen shows these lists again on a change of sort, so they must outlive the call.
        m_found = found;
        m_panoramas = panoramas;
        screen->present(ScannerScreen::State{scanning, !scanning, true, m_found, m_panoramas,
                                             118'600'000, 2, 12, radio->scanPresetIDs(),
                                             7'200'000});
    }

    std::unique_ptr<RadioEngine> radio;
    std::unique_ptr<ScannerScreen> screen;
    std::vector<ActiveSignal> m_found;
    std::vector<BandPanorama> m_panoramas;
};

ActiveSignal signalAt(double hz, int hits, float snr, double agoS) {
    ActiveSignal s;
    s.frequency = hz;
    s.presetID = QStringLiteral("pmr");
    s.mode = DemodMode::nfm;
    s.bandwidth = 12'500;
    s.hits = hits;
    s.recent.assign(static_cast<std::size_t>(hits), true);
    s.snrDB = snr;
    s.lastSeen = addSeconds(kNow, -agoS);
    return s;
}

}  // namespace

TEST_F(ScannerScreenTest, ActionButtonFollowsDevicesAndActivity) {
    ActionButton* action = screen->header()->actionButton();
    EXPECT_FALSE(action->isEnabled()) << "no receiver and idle";
    EXPECT_EQ(action->title(), QStringLiteral("Start scan"));
    EXPECT_EQ(screen->header()->subtitleLabel()->text(), QStringLiteral("Not running"));
    EngineCapture::pretendReceiver(*radio);
    screen->refreshNow();
    EXPECT_TRUE(action->isEnabled());
    present({}, true);
    EXPECT_EQ(action->title(), QStringLiteral("Pause"));
    EXPECT_EQ(screen->listEmptyState()->textLabel()->text(),
              QStringLiteral("Listening for transmissions\u2026"));
}

// The clear button's symbol takes the other theme's colour when the desktop switches between
// light and dark while the screen is up: it once kept the colour it was made with, near white
// on the light card after a switch back from dark.
TEST_F(ScannerScreenTest, ClearButtonFollowsTheAppearance) {
    // The colour of the symbol's most opaque pixel.
    const auto symbolColour = [&] {
        const QImage image = screen->trashButton()->icon().pixmap(QSize(24, 24)).toImage();
        QColor strongest(Qt::transparent);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > strongest.alpha()) {
                    strongest = c;
                }
            }
        }
        return strongest;
    };
    screen->show();
    struct Row {
        const char* name;
        bool dark;
    };
    const Row rows[] = {
        {"to dark",       true },
        {"back to light", false}
    };
    applyAppearance(false);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        applyAppearance(row.dark);
        QApplication::processEvents();
        const QColor want = row.dark ? Theme::dark().textDim : Theme::light().textDim;
        const QColor got = symbolColour();
        ASSERT_GT(got.alpha(), 0);
        EXPECT_NEAR(got.red(), want.red(), 2);
        EXPECT_NEAR(got.green(), want.green(), 2);
        EXPECT_NEAR(got.blue(), want.blue(), 2);
    }
}

TEST_F(ScannerScreenTest, ChipWritesTheSetBeforeChangedAndTheEngineKeepsIt) {
    ScannerFlowChips* chips = screen->chips();
    std::vector<std::string> order;
    QObject::connect(chips, &ScannerFlowChips::selectedEdited, chips,
                     [&](const std::set<QString>&) { order.push_back("write"); });
    QObject::connect(chips, &ScannerFlowChips::changed, chips, [&] { order.push_back("changed"); });
    ASSERT_EQ(chips->chips().size(), 8u);
    const bool hadFm = radio->scanPresetIDs().count(QStringLiteral("fm")) > 0;
    chips->chips()[0]->click();  // "fm"
    EXPECT_EQ(order, (std::vector<std::string>{"write", "changed"}));
    EXPECT_EQ(radio->scanPresetIDs().count(QStringLiteral("fm")) > 0, !hadFm);
    // Deselecting everything is allowed.
    for (Chip* chip : chips->chips()) {
        if (chip->isOn()) {
            chip->click();
        }
    }
    EXPECT_TRUE(radio->scanPresetIDs().empty());
}

TEST_F(ScannerScreenTest, SliderWritesTheThreshold) {
    screen->sensitivity()->setValue(6 * ScannerScreen::kSliderSteps);
    EXPECT_DOUBLE_EQ(radio->scanThreshold(), 18);
    screen->sensitivity()->setValue(16 * ScannerScreen::kSliderSteps);
    EXPECT_DOUBLE_EQ(radio->scanThreshold(), 8);
}

TEST_F(ScannerScreenTest, ListFollowsSortAndCarriersAndKeepsTheCurrentRow) {
    std::vector<ActiveSignal> found{signalAt(446'006'250, 5, 10, 1),
                                    signalAt(446'018'750, 9, 30, 8),
                                    signalAt(446'031'250, 2, 20, 0)};
    ActiveSignal carrier = signalAt(446'043'750, 4, 9, 0);
    carrier.isInterference = true;
    found.push_back(carrier);
    present(found);
    ScannerSignalModel* model = screen->signalList()->signalModel();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_FALSE(screen->showsListEmptyState());
    EXPECT_DOUBLE_EQ(model->signalAt(0).frequency, 446'031'250) << "latest first";

    ScannerSignalList* list = screen->signalList();
    list->setCurrentIndex(model->index(model->rowOf(446'018'750)));
    screen->sortMenu()->setCurrentIndex(1);  // Busiest
    EXPECT_DOUBLE_EQ(model->signalAt(0).frequency, 446'018'750);
    EXPECT_DOUBLE_EQ(model->signalAt(list->currentIndex().row()).frequency, 446'018'750)
        << "the current row follows its signal";

    screen->carriersBox()->setChecked(true);
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_EQ(screen->header()->subtitleLabel()->text(), QStringLiteral("3 signals logged"));
}

TEST_F(ScannerScreenTest, ReturnAndTheListenButtonListen) {
    present({signalAt(446'031'250, 5, 20, 1), signalAt(446'068'750, 5, 19, 2)});
    ScannerSignalList* list = screen->signalList();
    screen->show();
    QApplication::processEvents();
    std::vector<double> heard;
    QObject::connect(list, &ScannerSignalList::listenRequested, list,
                     [&](const ActiveSignal& s) { heard.push_back(s.frequency); });
    list->setCurrentIndex(list->signalModel()->index(1));
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list, &ret);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_DOUBLE_EQ(heard[0], 446'068'750);

    clickAt(list->viewport(), list->listenButtonRect(0).center().toPoint());
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_DOUBLE_EQ(radio->frequency(), 446'031'250) << "the engine was asked to listen";
}

// A row is marked on the air (and its dot on the band map glows) only while the scan runs: after a
// stop nothing is heard, and nothing repaints the list to take a mark off as it ages. The idle
// list's empty state never says that nothing is logged: what earlier scans heard is in the activity
// log.
TEST_F(ScannerScreenTest, LiveMarksOnlyWhileScanning) {
    const ActiveSignal now = signalAt(446'031'250, 5, 20, 1);
    const ActiveSignal before = signalAt(446'068'750, 5, 19, 3);
    const ScannerSignalDelegate& delegate = *screen->signalList()->signalDelegate();
    const struct {
        const char* name;
        bool scanning;
        bool nowLive;
    } rows[] = {
        {"scanning", true,  true },
        {"stopped",  false, false},
        {"again",    true,  true },
    };
    const std::vector<BandPanorama> panos{
        BandPanorama::make(QStringLiteral("pmr"), 0, {446'000'000, 446'200'000})};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        present({now, before}, row.scanning, panos);
        EXPECT_EQ(delegate.showsLive(now), row.nowLive);
        EXPECT_FALSE(delegate.showsLive(before)) << "seen 3 s ago";
        // The band map's dots glow by the same rule.
        ASSERT_EQ(screen->bandMap()->rows().size(), 1u);
        const ScannerPanoramaRow* strip = screen->bandMap()->rows()[0];
        EXPECT_EQ(strip->glows(now), row.nowLive);
        EXPECT_FALSE(strip->glows(before));
    }

    present({}, false);
    ASSERT_TRUE(screen->showsListEmptyState());
    EXPECT_FALSE(screen->listEmptyState()->textLabel()->text().contains(QStringLiteral("logged")));
}

// The list refreshes several times a second while scanning. Under the pointer its rows keep their
// order, but a signal that leaves the list takes its row with it and the rows below move up. A
// click acts on the row that was under the pointer when the button went down, even when another
// row (or none) stands there when it comes up. Mouse events go to the screen's window, as the
// window system delivers them.
TEST_F(ScannerScreenTest, ClicksActOnTheRowPressedWhileTheRowsMove) {
    const ActiveSignal pmr = signalAt(446'031'250, 5, 20, 1);
    ActiveSignal fm = signalAt(104'700'000, 5, 40, 0);
    fm.presetID = QStringLiteral("fm");
    fm.mode = DemodMode::wfm;
    // Latest first: the FM station leads, until it leaves the list.
    const std::vector<ActiveSignal> before{pmr, fm};
    const std::vector<ActiveSignal> after{pmr};

    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    ScannerSignalList* list = screen->signalList();
    std::vector<double> heard;
    QObject::connect(list, &ScannerSignalList::listenRequested, list,
                     [&](const ActiveSignal& s) { heard.push_back(s.frequency); });
    WindowMouse mouse(screen.get());

    struct Row {
        const char* name;
        bool onButton;     // pressed on the row's Listen button, else on its text
        bool doubleClick;  // a double click whose second press comes after the rows moved
        bool releaseAway;  // the button comes up far from where it went down
        std::vector<double> expected;
    };
    const Row rows[] = {
        {"listen button, moved up before the release", true,  false, false, {446'031'250}},
        {"listen button, released elsewhere",          true,  false, true,  {}           },
        {"double click, moved up between the clicks",  false, true,  false, {446'031'250}},
        {"single click on the text",                   false, false, false, {}           },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTest::mouseMove(screen.get(), mouse.at(screen->header(), QPointF(10, 10)));
        present(before);
        ASSERT_DOUBLE_EQ(list->signalModel()->signalAt(1).frequency, 446'031'250);
        heard.clear();
        mouse.pause();  // no double click with the row before
        const QRect rowRect = list->visualRect(list->signalModel()->index(1));
        const QPoint at = mouse.at(
            list->viewport(), row.onButton ? list->listenButtonRect(1).center()
                                           : QPointF(rowRect.left() + 70, rowRect.center().y()));
        QTest::mouseMove(screen.get(), at);
        mouse.press(at);
        if (row.doubleClick) {
            mouse.release(at);
        }
        present(after);
        ASSERT_EQ(list->signalModel()->rowCount(), 1);
        if (row.doubleClick) {
            mouse.press(at);  // the window system makes it a double click
        }
        mouse.release(row.releaseAway ? at - QPoint(200, 0) : at);
        EXPECT_EQ(heard, row.expected);
    }
}

// The user aims at marine channel 16's Listen button, and a sweep hears the FM station again just
// before the button goes down: while the pointer rests on the list the rows keep their places, so
// the click listens to the channel pointed at. A sort the user picks reorders at once, and once
// the pointer leaves, the rows follow the sweeps again.
TEST_F(ScannerScreenTest, RowsHoldStillUnderThePointer) {
    ActiveSignal marine = signalAt(156'800'000, 5, 20, 0);
    marine.presetID = QStringLiteral("marine");
    ActiveSignal fm = signalAt(104'900'000, 5, 40, 1);
    fm.presetID = QStringLiteral("fm");
    fm.mode = DemodMode::wfm;
    fm.bandwidth = 180'000;
    ActiveSignal fmAgain = fm;
    fmAgain.lastSeen = addSeconds(kNow, 0.5);
    fmAgain.hits = 6;

    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    ScannerSignalList* list = screen->signalList();
    std::vector<double> heard;
    QObject::connect(list, &ScannerSignalList::listenRequested, list,
                     [&](const ActiveSignal& s) { heard.push_back(s.frequency); });
    const auto rowFrequencies = [&] {
        std::vector<double> out;
        for (int row = 0; row < list->signalModel()->rowCount(); ++row) {
            out.push_back(list->signalModel()->signalAt(row).frequency);
        }
        return out;
    };
    present({marine, fm});
    ASSERT_EQ(rowFrequencies(), (std::vector<double>{156'800'000, 104'900'000}));

    WindowMouse mouse(screen.get());
    const QPoint button = mouse.at(list->viewport(), list->listenButtonRect(0).center());
    QTest::mouseMove(screen.get(), mouse.at(screen->header(), QPointF(10, 10)));
    QTest::mouseMove(screen.get(), button);
    present({marine, fmAgain});
    EXPECT_EQ(rowFrequencies(), (std::vector<double>{156'800'000, 104'900'000}));
    EXPECT_EQ(list->signalModel()->signalAt(1).hits, 6) << "a held row shows the latest figures";
    mouse.click(button);
    EXPECT_EQ(heard, (std::vector<double>{156'800'000}));

    screen->sortMenu()->setCurrentIndex(
        static_cast<int>(std::find(scanrules::kAllSorts.begin(), scanrules::kAllSorts.end(),
                                   scanrules::Sort::frequency)
                         - scanrules::kAllSorts.begin()));
    EXPECT_EQ(rowFrequencies(), (std::vector<double>{104'900'000, 156'800'000}))
        << "a sort the user picks applies under the pointer too";
    screen->sortMenu()->setCurrentIndex(0);
    EXPECT_EQ(rowFrequencies(), (std::vector<double>{104'900'000, 156'800'000}));

    present({marine, fm});
    EXPECT_EQ(rowFrequencies(), (std::vector<double>{104'900'000, 156'800'000}));
    QTest::mouseMove(screen.get(), mouse.at(screen->header(), QPointF(10, 10)));
    EXPECT_EQ(rowFrequencies(), (std::vector<double>{156'800'000, 104'900'000}));
}

// A list longer than its card scrolls. On the way to a row further down the pointer rests on the
// list's scroll bar, and the rows keep their places there too: they followed the sweeps under it.
TEST_F(ScannerScreenTest, RowsHoldStillWhileThePointerIsOnTheScrollBar) {
    std::vector<ActiveSignal> found;
    for (int i = 0; i < 40; ++i) {
        found.push_back(signalAt(446'006'250 + 12'500.0 * i, 5, 20, i));
    }
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    present(found);
    QApplication::processEvents();
    ScannerSignalList* list = screen->signalList();
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const auto rowFrequencies = [&] {
        std::vector<double> out;
        for (int row = 0; row < list->signalModel()->rowCount(); ++row) {
            out.push_back(list->signalModel()->signalAt(row).frequency);
        }
        return out;
    };
    const std::vector<double> before = rowFrequencies();
    WindowMouse mouse(screen.get());
    QTest::mouseMove(screen.get(), mouse.at(screen->header(), QPointF(10, 10)));
    QTest::mouseMove(screen.get(), mouse.at(bar, QPointF(bar->width() / 2.0, bar->height() / 2.0)));
    // The last signal is heard again: latest first, it would lead.
    found.back().lastSeen = addSeconds(kNow, 0.5);
    present(found);
    EXPECT_EQ(rowFrequencies(), before);

    QTest::mouseMove(screen.get(), mouse.at(screen->header(), QPointF(10, 10)));
    ASSERT_FALSE(list->signalModel()->rowCount() == 0);
    EXPECT_DOUBLE_EQ(list->signalModel()->signalAt(0).frequency, found.back().frequency);
}

TEST_F(ScannerScreenTest, BandMapShowsChosenStripsAndDotsListen) {
    std::vector<BandPanorama> panos{
        BandPanorama::make(QStringLiteral("pmr"), 0, {446'000'000, 446'200'000})};
    present({}, false, panos);
    EXPECT_FALSE(screen->bandMap()->showsEmptyState());
    ASSERT_EQ(screen->bandMap()->rows().size(), 1u);
    const std::vector<ActiveSignal> found{signalAt(446'100'000, 5, 20, 1)};
    present(found, false, panos);
    ScannerPanoramaRow* row = screen->bandMap()->rows()[0];
    ASSERT_EQ(row->dots().size(), 1u);
    screen->show();
    QApplication::processEvents();
    clickAt(row, row->dotCenter(found[0]).toPoint());
    EXPECT_DOUBLE_EQ(radio->frequency(), 446'100'000);

    radio->setScanPresetIDs({QStringLiteral("air")});
    present(found, false, panos);
    EXPECT_TRUE(screen->bandMap()->rows().empty());
    EXPECT_FALSE(screen->bandMap()->showsEmptyState()) << "strips exist, none chosen";
    present(found, false, {});
    EXPECT_TRUE(screen->bandMap()->showsEmptyState());
}

// A band strip's title shows the whole range: beside the band's name where they fit together
// with the count, on a line of its own under the name where they do not. The strip then starts
// below that line.
TEST_F(ScannerScreenTest, BandStripTitleKeepsTheWholeRange) {
    const BandPanorama pano =
        BandPanorama::make(QStringLiteral("vhfbiz"), 0, {136'000'000, 144'000'000});
    const QString range = QStringLiteral("136.0 MHz \u2013 144.0 MHz");
    const struct {
        const char* name;
        int width;
        bool ownLine;
    } kRows[] = {
        {"wide band map",                        520, false},
        {"band map of a 1100 px window",         270, true },
        {"band map at the window's least width", 230, true },
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        ScannerPanoramaRow strip([] { return kNow; });
        strip.setContent(pano, true, {signalAt(140'000'000, 3, 20, 1)}, std::nullopt, 2e6);
        strip.resize(row.width, strip.heightForWidth(row.width));
        EXPECT_EQ(strip.drawnRange(), range);
        EXPECT_EQ(strip.rangeOnItsOwnLine(), row.ownLine);
        EXPECT_GE(strip.stripRect().top(), strip.titleHeight(row.width));
        EXPECT_DOUBLE_EQ(strip.stripRect().bottom(), strip.height());
    }
}

TEST_F(ScannerScreenTest, TwoThousandSignalsAreHeldAsRowsNotWidgets) {
    std::vector<ActiveSignal> found;
    std::vector<BandPanorama> panos;
    monitorfixture::scanResults(2'000, 8, kNow, &found, &panos);
    present(found, true, panos);
    EXPECT_EQ(screen->signalList()->signalModel()->rowCount(), 2'000);
    EXPECT_LT(screen->findChildren<QWidget*>().size(), 300) << "rows are painted, not built";
}

// The band chips wrap onto as many lines as they need and each stands whole, inside the header
// and above the cards, in the smallest window and in a short one.
TEST_F(ScannerScreenTest, BandChipsStandWholeAboveTheCards) {
    const QSize sizes[] = {
        {1100, 720},
        {640,  545},
        {640,  420},
        {520,  545}
    };
    for (const QSize size : sizes) {
        SCOPED_TRACE(size.width() * 10000 + size.height());
        screen->resize(size);
        screen->show();
        QApplication::processEvents();
        const auto inScreen = [this](const QWidget* w) {
            return QRect(w->mapTo(screen.get(), QPoint(0, 0)), w->size());
        };
        const int cardsTop = inScreen(screen->findChildren<Card*>().front()).top();
        std::vector<QRect> placed;
        for (Chip* chip : screen->chips()->chips()) {
            const QRect r = inScreen(chip);
            EXPECT_GE(r.width(), chip->sizeHint().width()) << chip->title().toStdString();
            EXPECT_GE(r.height(), chip->sizeHint().height()) << chip->title().toStdString();
            EXPECT_TRUE(chip->parentWidget()->rect().contains(chip->geometry()))
                << chip->title().toStdString();
            EXPECT_TRUE(inScreen(screen->header()).contains(r)) << chip->title().toStdString();
            EXPECT_LT(r.bottom(), cardsTop) << chip->title().toStdString();
            for (const QRect& other : placed) {
                EXPECT_FALSE(r.intersects(other)) << chip->title().toStdString();
            }
            placed.push_back(r);
        }
    }
}

// The window's smallest size leaves the screen about 640 x 545; stacked, the band map gets 45 %
// of the columns' height, less than its empty state usually takes. Neither card may run over the
// other, and what each card holds stays inside it. Each keeps at least one whole band or two
// whole signals: in a screen too low for that (a banner over the smallest window) the cards
// scroll together under the header, where the band map was once 45 points high and the
// activity card cut at its bottom edge.
TEST_F(ScannerScreenTest, CardsNeverOverlapAndHoldTheirContent) {
    std::vector<ActiveSignal> found;
    std::vector<BandPanorama> panos;
    monitorfixture::scanResults(40, 3, kNow, &found, &panos);
    struct Row {
        const char* name;
        QSize size;
        bool scanning;
    };
    const Row rows[] = {
        {"smallest_window_idle",     {640, 545},  false},
        {"smallest_window_scanning", {640, 545},  true },
        {"shorter_still_idle",       {640, 420},  false},
        {"under_a_banner_scanning",  {640, 440},  true },
        {"side_by_side_idle",        {1100, 720}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        present(row.scanning ? found : std::vector<ActiveSignal>{}, row.scanning,
                row.scanning ? panos : std::vector<BandPanorama>{});
        screen->resize(row.size);
        screen->show();
        QApplication::processEvents();
        const auto inScreen = [this](const QWidget* w) {
            return QRect(w->mapTo(screen.get(), QPoint(0, 0)), w->size());
        };
        const QList<Card*> cards = screen->findChildren<Card*>();
        ASSERT_EQ(cards.size(), 2);
        const QRect bandCard = inScreen(cards[0]);
        const QRect activityCard = inScreen(cards[1]);
        EXPECT_FALSE(bandCard.intersects(activityCard))
            << "band map " << bandCard.bottom() << ", activity from " << activityCard.top();
        // Inside the screen, or inside what the body scrolls into view.
        QScrollBar* bar = screen->body()->scrollArea()->verticalScrollBar();
        if (bar->maximum() > 0) {
            const QRect content = inScreen(screen->body()->content());
            EXPECT_TRUE(content.contains(activityCard));
            EXPECT_GE(inScreen(screen->body()).top(), inScreen(screen->header()).bottom());
        } else {
            EXPECT_TRUE(screen->rect().contains(activityCard));
        }
        EXPECT_GE(screen->bandMap()->height(), 82);
        EXPECT_GE(screen->signalList()->parentWidget()->height(), 2 * 56);
        // The visible content of each card lies within it: the band map, and the empty states'
        // texts when they show.
        EXPECT_TRUE(bandCard.contains(inScreen(screen->bandMap())));
        for (const EmptyState* empty : screen->bandMap()->findChildren<EmptyState*>()) {
            if (empty->isVisible()) {
                EXPECT_TRUE(bandCard.contains(inScreen(empty->textLabel())));
                EXPECT_TRUE(inScreen(screen->bandMap()).contains(inScreen(empty->textLabel())));
            }
        }
        if (screen->showsListEmptyState()) {
            EXPECT_TRUE(activityCard.contains(inScreen(screen->listEmptyState()->textLabel())));
        } else {
            EXPECT_TRUE(activityCard.contains(inScreen(screen->signalList())));
        }
    }
}
