// SPDX-License-Identifier: MIT
// The aircraft screen on a real engine without a receiver, with the aircraft handed in: header,
// notice panel, list, shared selection and Show all, and the map's interaction.
#include "ui/aircraft/aircraft_screen.h"

#include <functional>

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "core/engine/engine_capture.h"
#include "core/engine/radio_engine.h"
#include "core/platform/null_audio_backend.h"
#include "monitor_fixtures.h"
#include "text_fit.h"
#include "ui/aircraft/aircraft_list.h"
#include "ui/aircraft/aircraft_list_model.h"
#include "ui/aircraft/aircraft_notice_panel.h"
#include "ui/aircraft/aircraft_row_delegate.h"
#include "ui/aircraft/aircraft_rules.h"
#include "ui/aircraft/map_view.h"
#include "ui/design/buttons.h"
#include "ui/design/empty_state.h"
#include "ui/design/labels.h"
#include "ui/design/screen_header.h"
#include "window_mouse.h"

namespace {

const Aircraft::Date kNow = Aircraft::Date(std::chrono::seconds(1'800'000'000));

class AircraftScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        uiTestApp();
        MapView::setAnimationsEnabled(false);
        RadioEngine::Environment env;
        env.audioBackend = std::make_unique<NullAudioBackend>();
        env.startPlugMonitor = false;
        env.ringFloats = 1u << 16;
        radio = std::make_unique<RadioEngine>(std::move(env));
        screen = std::make_unique<AircraftScreen>(*radio, [] { return kNow; });
        screen->resize(1100, 720);
        screen->show();
        QApplication::processEvents();
    }

    // The engine publishes the list too, so clicks (which read the engine again) see it.
    void present(const std::vector<Aircraft>& list, bool tracking) {
        EngineCapture::showAircraft(*radio, list);
        screen->present(AircraftScreen::State{tracking, !tracking, true, list, 42});
    }

    std::unique_ptr<RadioEngine> radio;
    std::unique_ptr<AircraftScreen> screen;
};

// Calls `painted` each time the widget is painted.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* widget, std::function<void()> painted) : m_painted(std::move(painted)) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            m_painted();
        }
        return false;
    }

private:
    std::function<void()> m_painted;
};

Aircraft unlocated(uint32_t icao) {
    Aircraft a;
    a.icao = icao;
    a.lastSeen = kNow;
    return a;
}

}  // namespace

TEST_F(AircraftScreenTest, NothingRunningNoReceiver) {
    EXPECT_EQ(screen->header()->subtitleLabel()->text(), QStringLiteral("Not running"));
    EXPECT_FALSE(screen->header()->actionButton()->isEnabled());
    EXPECT_EQ(screen->header()->actionButton()->title(), QStringLiteral("Start"));
    EXPECT_TRUE(screen->notice()->isVisible());
    EXPECT_EQ(screen->notice()->emptyState()->titleLabel()->text(),
              QStringLiteral("No aircraft yet"));
    EXPECT_TRUE(screen->showsListEmptyState());
    EXPECT_FALSE(screen->showAllButton()->isVisible());
}

// The notice over the map (at most 200 pt high with 24 pt margins) and the list's placeholder in
// the short stacked list card stay inside what holds them, with their whole text.
TEST_F(AircraftScreenTest, PlaceholdersStayInside) {
    for (const QSize size : {QSize(1100, 720), QSize(640, 545)}) {
        for (const bool tracking : {false, true}) {
            SCOPED_TRACE(size.width() * 10 + tracking);
            screen->resize(size);
            present({}, tracking);
            for (int k = 0; k < 3; ++k) {
                QApplication::processEvents();
            }
            const QWidget* parts[] = {screen->notice()->emptyState(), screen->listEmptyState()};
            for (const QWidget* w : parts) {
                ASSERT_TRUE(w->isVisible());
                EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()))
                    << w->geometry().height() << " in " << w->parentWidget()->height();
                EXPECT_TRUE(cutTexts(w).isEmpty()) << cutTextsReport(w);
            }
        }
    }
}

TEST_F(AircraftScreenTest, HeardButNotLocatedThenLocated) {
    present({unlocated(1), unlocated(2), unlocated(3)}, true);
    EXPECT_EQ(screen->header()->subtitleLabel()->text(),
              QStringLiteral("3 aircraft \u00B7 42 messages"));
    EXPECT_EQ(screen->header()->actionButton()->title(), QStringLiteral("Stop"));
    EXPECT_TRUE(
        screen->notice()->emptyState()->textLabel()->text().startsWith(QStringLiteral("3 heard.")));
    EXPECT_EQ(screen->list()->aircraftModel()->rowCount(), 3);
    EXPECT_EQ(screen->onMapLabel()->text(), QStringLiteral("0 on the map"));

    std::vector<Aircraft> list = monitorfixture::aircraftAround(1, 5, kNow);
    present(list, true);
    EXPECT_FALSE(screen->notice()->isVisible());
    EXPECT_TRUE(screen->showAllButton()->isVisible());
    EXPECT_EQ(screen->map()->markerCount(), 1u);
    EXPECT_NEAR(mapgeo::spanMetres(screen->map()->viewport())
                    / (screen->map()->width() / double(screen->map()->height())),
                60'000 + 2 * 60 * 60'000 / (screen->map()->height() - 120.0), 2'000)
        << "the first aircraft is fitted in a 60 km square with 60 pt insets";
}

// The rows keep their order under the pointer, but an aircraft that leaves the list takes its row
// with it and the rows below move up. A click selects the aircraft its button went down on,
// although another row stands there when it comes up.
TEST_F(AircraftScreenTest, ClickSelectsTheRowPressedWhileTheRowsMove) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    std::vector<Aircraft> list = monitorfixture::aircraftAround(3, 5, kNow);
    present(list, true);
    AircraftList* view = screen->list();
    const uint32_t pressed = view->aircraftModel()->itemAt(1).icao;
    WindowMouse mouse(screen.get());
    const QPoint at =
        mouse.at(view->viewport(), view->visualRect(view->aircraftModel()->index(1)).center());
    mouse.press(at);
    list.erase(list.begin());
    present(list, true);
    ASSERT_NE(view->aircraftModel()->itemAt(1).icao, pressed);
    mouse.release(at);
    EXPECT_EQ(screen->selected(), pressed);
    QTest::mouseMove(screen.get(), mouse.at(screen->header(), QPointF(10, 10)));
}

// The user aims at a row, and the list re-sorts before the button goes down (it does so four times
// a second while watching): the rows keep their places while the pointer is over the list, so the
// click selects the aircraft the user pointed at. Once the pointer leaves, the rows take the
// engine's order again.
TEST_F(AircraftScreenTest, RowsHoldStillUnderThePointer) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    std::vector<Aircraft> list = monitorfixture::aircraftAround(3, 5, kNow);
    present(list, true);
    AircraftList* view = screen->list();
    const uint32_t aimedAt = view->aircraftModel()->itemAt(1).icao;
    WindowMouse mouse(screen.get());
    const QPoint at =
        mouse.at(view->viewport(), view->visualRect(view->aircraftModel()->index(1)).center());
    // From the header, where the pointer was, onto the row.
    QTest::mouseMove(screen.get(), mouse.at(screen->header(), QPointF(10, 10)));
    QTest::mouseMove(screen.get(), at);
    std::rotate(list.begin(), list.begin() + 1, list.end());
    list[0].messages += 7;
    present(list, true);
    EXPECT_EQ(view->aircraftModel()->itemAt(1).icao, aimedAt);
    const int heard = view->aircraftModel()->rowOf(list[0].icao);
    ASSERT_GE(heard, 0);
    EXPECT_EQ(view->aircraftModel()->itemAt(heard).messages, list[0].messages)
        << "a held row still shows its aircraft's latest figures";
    mouse.click(at);
    EXPECT_EQ(screen->selected(), aimedAt);

    QTest::mouseMove(screen.get(), mouse.at(screen->header(), QPointF(10, 10)));
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(view->aircraftModel()->itemAt(row).icao, list[size_t(row)].icao) << row;
    }
}

// In the smallest window the list shows two rows beside its scroll bar. On the way to a row
// further down the pointer rests on the scroll bar, and the rows keep their places there too:
// they went on re-sorting under it, four times a second.
TEST_F(AircraftScreenTest, RowsHoldStillWhileThePointerIsOnTheScrollBar) {
    screen->resize(639, 494);  // the detail column of an 860 x 600 window
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    std::vector<Aircraft> list = monitorfixture::aircraftAround(6, 5, kNow);
    present(list, true);
    QApplication::processEvents();
    AircraftList* view = screen->list();
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    WindowMouse mouse(screen.get());
    const QPoint header = mouse.at(screen->header(), QPointF(10, 10));
    const QPoint onBar = mouse.at(bar, QPointF(bar->width() / 2.0, bar->height() / 2.0));
    const auto order = [&] {
        std::vector<uint32_t> icaos;
        for (const Aircraft& a : view->aircraftModel()->items()) {
            icaos.push_back(a.icao);
        }
        return icaos;
    };
    QTest::mouseMove(screen.get(), header);
    QTest::mouseMove(screen.get(), onBar);
    const std::vector<uint32_t> before = order();
    std::rotate(list.begin(), list.begin() + 1, list.end());
    present(list, true);
    EXPECT_EQ(order(), before);

    // On to a row: still the same places, and the click selects the aircraft aimed at.
    const QPoint onRow =
        mouse.at(view->viewport(), view->visualRect(view->aircraftModel()->index(1)).center());
    QTest::mouseMove(screen.get(), onRow);
    const uint32_t aimedAt = view->aircraftModel()->itemAt(1).icao;
    std::rotate(list.begin(), list.begin() + 1, list.end());
    present(list, true);
    EXPECT_EQ(order(), before);
    mouse.click(onRow);
    EXPECT_EQ(screen->selected(), aimedAt);

    QTest::mouseMove(screen.get(), header);
    std::vector<uint32_t> published;
    for (const Aircraft& a : list) {
        published.push_back(a.icao);
    }
    EXPECT_EQ(order(), published);
}

// Nothing publishes the aircraft after Stop, and the pointer may stay away from the list; its
// times go on all the same: "just now" reads "12 s ago", then "2 min ago", drawn by the list
// itself. They were worked out only when something drew the rows.
TEST_F(AircraftScreenTest, TimesGoOnAfterStop) {
    Aircraft::Date now = kNow;
    AircraftScreen own(*radio, [&now] { return now; });
    own.resize(1100, 720);
    own.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
    const std::vector<Aircraft> list = monitorfixture::aircraftAround(3, 5, kNow);
    EngineCapture::showAircraft(*radio, list);
    own.present(AircraftScreen::State{true, false, true, list, 42});
    own.present(AircraftScreen::State{false, true, true, list, 42});
    AircraftList* view = own.list();
    auto* delegate = qobject_cast<AircraftRowDelegate*>(view->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // What the first row says each time the list is drawn.
    QStringList drawn;
    PaintWatch watch(view->viewport(),
                     [&] { drawn.append(delegate->whenText(view->aircraftModel()->itemAt(0))); });
    // Drawn as presented, and nothing more waiting to be drawn.
    view->viewport()->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !drawn.isEmpty(); }, 30'000));
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
    ASSERT_EQ(drawn.back(), QStringLiteral("just now"));
    struct Row {
        int seconds;
        const char* reads;
    };
    for (const Row& row : {
             Row{12,  "12 s ago" },
             Row{130, "2 min ago"},
    }) {
        SCOPED_TRACE(row.reads);
        now = kNow + std::chrono::seconds(row.seconds);
        // Bounded only so that a list that never draws again fails rather than hangs.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !drawn.isEmpty() && drawn.back() == QString::fromLatin1(row.reads); },
            30'000))
            << drawn.join(QStringLiteral(" | ")).toStdString();
    }
}

// In the list of a 1100 px window an unlocated aircraft with every figure known has a detail
// line longer than the row: its row grows by a line and shows all of it.
TEST_F(AircraftScreenTest, LongDetailLineTakesASecondLine) {
    Aircraft full = unlocated(0x00A3E3);
    full.altitude = 12'000;
    full.groundSpeed = 300;
    full.track = 95;
    full.verticalRate = 1'200;
    present({full, unlocated(0x00A3E4)}, true);
    AircraftList* view = screen->list();
    QApplication::processEvents();
    ASSERT_LT(view->viewport()->width(), 320);
    auto* delegate = qobject_cast<AircraftRowDelegate*>(view->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const QStringList lines = delegate->detailLines(full, view->viewport()->width());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.join(QStringLiteral(" \u00B7 ")), airrules::detailLine(full));
    EXPECT_TRUE(lines.back().endsWith(QStringLiteral("no position yet")));
    const QRect tall = view->visualRect(view->aircraftModel()->index(0));
    const QRect plain = view->visualRect(view->aircraftModel()->index(1));
    EXPECT_EQ(tall.height(), plain.height() + int(AircraftRowDelegate::kExtraLineHeight));
    EXPECT_EQ(plain.top(), tall.bottom() + 1);
}

TEST_F(AircraftScreenTest, SelectionIsSharedAndOutlivesTheAircraft) {
    std::vector<Aircraft> list = monitorfixture::aircraftAround(3, 5, kNow);
    present(list, true);
    const uint32_t icao = list[1].icao;
    screen->rowClicked(icao);
    EXPECT_EQ(screen->selected(), icao);
    const QPointF at = screen->map()->markerPosition(icao);
    EXPECT_NEAR(at.x(), screen->map()->width() / 2.0, 1) << "centred on the selection";
    screen->rowClicked(icao);
    EXPECT_EQ(screen->selected(), std::nullopt) << "a second click clears it";

    screen->markerClicked(icao);
    screen->markerClicked(icao);
    EXPECT_EQ(screen->selected(), icao) << "clicking the selected marker keeps it";
    present({list[0]}, true);
    EXPECT_EQ(screen->selected(), icao);
    present(list, true);
    EXPECT_EQ(screen->list()->aircraftModel()->selected(), icao);
}

TEST_F(AircraftScreenTest, ShowAllRefitsAfterTheUserZoomed) {
    std::vector<Aircraft> list = monitorfixture::aircraftAround(3, 5, kNow);
    present(list, true);
    MapView* map = screen->map();
    const mapgeo::Viewport fitted = map->viewport();
    map->zoomBy(8);
    present(list, true);
    EXPECT_GT(map->viewport().scale, fitted.scale * 4) << "the user's view stays";
    screen->showAllButton()->click();
    EXPECT_EQ(screen->fitRequest(), 1);
    EXPECT_NEAR(map->viewport().scale, fitted.scale, fitted.scale * 1e-9);
}

// After Show all every plane stands 60 pt inside the map, and every label is drawn whole inside
// it, clear of the other labels and of the Show all button: a label once ran off the right edge.
TEST_F(AircraftScreenTest, ShowAllLeavesEveryPlaneAndLabelInside) {
    for (const QSize size : {QSize(1100, 720), QSize(640, 545)}) {
        SCOPED_TRACE(size.width());
        screen->resize(size);
        QApplication::processEvents();
        const std::vector<Aircraft> list = monitorfixture::aircraftAround(8, 5, kNow);
        present(list, true);
        screen->showAllButton()->click();
        MapView* map = screen->map();
        const QRectF inside = QRectF(map->rect()).adjusted(59, 59, -59, -59);
        const QRect button(map->mapFrom(screen->showAllButton()->parentWidget(),
                                        screen->showAllButton()->geometry().topLeft()),
                           screen->showAllButton()->size());
        std::vector<QRectF> labels;
        for (const Aircraft& a : list) {
            EXPECT_TRUE(inside.contains(map->markerPosition(a.icao))) << a.icao;
            if (const auto label = map->labelRect(a.icao)) {
                EXPECT_TRUE(QRectF(map->rect()).contains(*label)) << a.icao;
                EXPECT_FALSE(label->intersects(QRectF(button))) << a.icao;
                for (const QRectF& other : labels) {
                    EXPECT_FALSE(label->intersects(other)) << a.icao;
                }
                labels.push_back(*label);
            }
        }
        EXPECT_GE(labels.size(), list.size() / 2);
    }
}

TEST_F(AircraftScreenTest, MapWheelKeysAndMarkerClicks) {
    std::vector<Aircraft> list = monitorfixture::aircraftAround(2, 5, kNow);
    present(list, true);
    MapView* map = screen->map();
    const QPointF pointer(100, 120);
    const mapgeo::WorldPoint under = mapgeo::toWorld(map->viewport(), pointer);
    QWheelEvent wheel(pointer, map->mapToGlobal(pointer), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(map, &wheel);
    const QPointF back = mapgeo::toView(map->viewport(), under);
    EXPECT_NEAR(back.x(), pointer.x(), 0.5);
    EXPECT_NEAR(back.y(), pointer.y(), 0.5);

    const mapgeo::Viewport before = map->viewport();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(map, &right);
    EXPECT_NEAR((map->viewport().center.x - before.center.x) * before.scale, map->width() / 8.0,
                1e-6);
    QKeyEvent zero(QEvent::KeyPress, Qt::Key_0, Qt::NoModifier);
    QApplication::sendEvent(map, &zero);
    EXPECT_EQ(screen->fitRequest(), 1);

    const QPointF marker = map->markerPosition(list[0].icao);
    clickAt(map, marker.toPoint());
    QApplication::processEvents();  // the selection is written after the click returns
    EXPECT_EQ(screen->selected(), list[0].icao);
}
