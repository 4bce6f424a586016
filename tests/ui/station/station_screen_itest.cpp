// SPDX-License-Identifier: MIT
// The station screen and its listening panel on the real client against the fake station.
#include <cmath>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QWheelEvent>

#include "core/signal/waterfall_buffer.h"
#include "core/station/remote_listener.h"
#include "station_ui_fixture.h"
#include "ui/design/buttons.h"
#include "ui/design/dock_controls.h"
#include "ui/design/empty_state.h"
#include "ui/design/labels.h"
#include "ui/design/screen_header.h"
#include "ui/design/scroll_catcher.h"
#include "ui/design/signal_meter.h"
#include "ui/station/add_station_sheet.h"
#include "ui/station/address_sheet.h"
#include "ui/station/panorama_strip.h"
#include "ui/station/remote_frequency.h"
#include "ui/station/remote_listen_panel.h"
#include "ui/station/remote_scope.h"
#include "ui/station/station_activity.h"
#include "ui/station/station_overview.h"
#include "ui/station/station_screen.h"

namespace {

using fakestation::Scripted;
using stationtest::waitFor;

class StationScreenTest : public StationUiTest {
protected:
    QString subtitle(StationScreen& screen) const {
        return screen.header()->subtitleLabel()->text();
    }
    bool listenEnabled(StationScreen& screen) const {
        return screen.header()->actionButton()->isEnabled();
    }
    RemoteListenPanel* panel(StationScreen& screen) const {
        return qobject_cast<RemoteListenPanel*>(screen.bodyWidget());
    }
};

TEST_F(StationScreenTest, ListenWaitsForTheFirstPollThenOpensOneStreamOnLive) {
    makeStore();
    const PairedStation paired = pairedFake();
    // The next run, before its first poll: the station is listed and its key read, but the
    // store has not started, so nothing has been asked yet however long anything took.
    makeStore().readKeys();
    ASSERT_TRUE(
        waitFor([&] { return store->keyState(paired.id) == StationStore::KeyState::ready; }));
    StationScreen screen(store.get(), paired.id);
    screen.resize(1100, 720);
    EXPECT_EQ(subtitle(screen), QStringLiteral("Connecting…"));
    EXPECT_FALSE(listenEnabled(screen));
    EXPECT_EQ(screen.body(), StationBody::overview);

    store->start();
    ASSERT_TRUE(waitFor([&] { return listenEnabled(screen); }));
    EXPECT_EQ(subtitle(screen), QStringLiteral("Fake RSP1 · scanning · 1 on air now"));
    auto* overview = qobject_cast<StationOverview*>(screen.bodyWidget());
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->rows().size(), 1u);
    EXPECT_EQ(overview->strips().size(), 1u);

    screen.setTab(StationTab::activity);
    EXPECT_EQ(screen.body(), StationBody::activity);
    screen.header()->actionButton()->click();
    EXPECT_EQ(screen.tab(), StationTab::live);
    ASSERT_NE(store->listener(), nullptr);
    EXPECT_EQ(screen.body(), StationBody::listenPanel);
    EXPECT_EQ(screen.header()->actionButton()->title(), QStringLiteral("Stop listening"));
    ASSERT_TRUE(waitFor([&] { return store->listener()->state().isListening(); }));
    stationtest::spin(300);
    EXPECT_EQ(requestCount("GET", "/api/remote/stream"), 1u);

    screen.header()->actionButton()->click();
    EXPECT_EQ(store->listener(), nullptr);
    EXPECT_EQ(screen.body(), StationBody::overview);
    EXPECT_EQ(screen.header()->actionButton()->title(), QStringLiteral("Listen"));
}

// A tab left and picked again is the same view: nothing is built or asked again.
TEST_F(StationScreenTest, TabsStayAliveAcrossSwitches) {
    makeStore();
    const PairedStation paired = pairedFake(false);
    StationScreen screen(store.get(), paired.id);
    screen.resize(1100, 720);
    screen.show();
    ASSERT_TRUE(waitFor([&] { return listenEnabled(screen); }));
    const QPointer<QWidget> overview = screen.bodyWidget();
    screen.setTab(StationTab::activity);
    const QPointer<QWidget> activity = screen.bodyWidget();
    ASSERT_NE(qobject_cast<StationActivity*>(activity), nullptr);
    ASSERT_TRUE(
        waitFor([&] { return qobject_cast<StationActivity*>(activity)->history().has_value(); }));
    const size_t asked = station.requests("GET", "/api/history").size();
    for (StationTab tab : {StationTab::recordings, StationTab::alerts, StationTab::live}) {
        screen.setTab(tab);
    }
    EXPECT_EQ(screen.bodyWidget(), overview.data());
    EXPECT_TRUE(screen.bodyWidget()->isVisible());
    screen.setTab(StationTab::activity);
    EXPECT_EQ(screen.bodyWidget(), activity.data());
    EXPECT_TRUE(activity->isVisible());
    EXPECT_FALSE(overview->isVisible());
    stationtest::spin(100);
    EXPECT_EQ(station.requests("GET", "/api/history").size(), asked);
}

TEST_F(StationScreenTest, ModeChangeTunesOnceAndEndsIQSquelchKeepsIt) {
    makeStore();
    const PairedStation paired = pairedFake();
    StationScreen screen(store.get(), paired.id);
    screen.header()->actionButton()->click();
    RemoteListenPanel* p = panel(screen);
    ASSERT_NE(p, nullptr);
    RemoteListener* listener = store->listener();
    ASSERT_TRUE(waitFor([&] { return listener->state().isListening(); }));
    int tunes = 0;
    QObject::connect(listener, &RemoteListener::tuneSent, [&] { ++tunes; });

    listener->recordIQ(RemoteIQKind::Narrow);
    ASSERT_TRUE(listener->recordingIQ());
    EXPECT_TRUE(p->stopIQButton()->isVisibleTo(p));
    EXPECT_FALSE(p->recordButton()->isVisibleTo(p));

    // Squelch: one request after the pause, the recording runs on.
    Q_EMIT p->squelchSlider()->valueEdited(-97.6);
    EXPECT_DOUBLE_EQ(listener->squelch(), -98);
    ASSERT_TRUE(waitFor([&] { return tunes == 1; }));
    EXPECT_TRUE(listener->recordingIQ());

    // Mode: one request, and the recording ends and is offered as saved.
    const int am = p->modeBox()->findData(int(DemodMode::am));
    p->modeBox()->setCurrentIndex(am);
    Q_EMIT p->modeBox()->activated(am);
    EXPECT_EQ(listener->mode(), DemodMode::am);
    EXPECT_FALSE(listener->recordingIQ());
    ASSERT_TRUE(waitFor([&] { return tunes == 2; }));
    ASSERT_TRUE(waitFor([&] { return listener->iqSaved().has_value(); }));
    EXPECT_TRUE(p->savedButton()->isVisibleTo(p));
    // A request sent is not yet a request the station has read: wait until it has both, then
    // make sure no third one follows.
    ASSERT_TRUE(waitFor([&] { return requestCount("POST", "/api/remote/tune") == 2u; }));
    stationtest::spin(200);
    EXPECT_EQ(tunes, 2);
    EXPECT_EQ(requestCount("POST", "/api/remote/tune"), 2u);
}

// In the smallest window the listening panel keeps the spectrum in sight: the I/Q control goes
// under the reading and the gaps narrow before the scope slides under the fold (about 65 of its
// points showed, not all of the trace). And nothing moves while the data rate grows with an I/Q
// recording: the rate's longer text took width from the notice, whose text then wrapped anew and
// pushed every control down in the middle of use.
TEST_F(StationScreenTest, ListeningPanelKeepsTheSpectrumInSightAndStaysPut) {
    makeStore();
    const PairedStation paired = pairedFake();
    StationScreen screen(store.get(), paired.id);
    screen.resize(639, 494);  // its place in the window at 860 x 600
    screen.show();
    screen.header()->actionButton()->click();
    RemoteListenPanel* p = panel(screen);
    ASSERT_NE(p, nullptr);
    RemoteListener* listener = store->listener();
    ASSERT_TRUE(waitFor([&] { return listener->state().isListening() && listener->kbps() > 0; }));
    stationtest::spin(100);
    auto* area = p->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    const QRect scope(p->scope()->mapTo(area->viewport(), QPoint(0, 0)), p->scope()->size());
    EXPECT_GE(area->viewport()->rect().intersected(scope).height(), 90);
    // There the I/Q control stands under the reading, at its left edge.
    EXPECT_EQ(p->recordButton()->mapTo(p, QPoint(0, 0)).x(),
              p->meter()->parentWidget()->mapTo(p, QPoint(0, 0)).x());

    // Where the frequency and the controls stand at each width the window can give the screen,
    // before and while recording.
    auto* controls = p->modeBox();
    const auto places = [&] {
        std::vector<std::pair<int, int>> tops;
        for (int width = 639; width <= 1159; width += 20) {
            screen.resize(width, 614);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            tops.emplace_back(p->frequency()->mapTo(p, QPoint(0, 0)).y(),
                              controls->mapTo(p, QPoint(0, 0)).y());
        }
        return tops;
    };
    ASSERT_LT(listener->kbps(), 1000);
    const auto listening = places();
    listener->recordIQ(RemoteIQKind::Narrow);
    ASSERT_TRUE(waitFor([&] { return listener->kbps() >= 1000; }, 15000));
    stationtest::spin(100);
    EXPECT_EQ(places(), listening);
    listener->stopIQ();
}

TEST_F(StationScreenTest, OfflineCardWhenTheStationStopsAnswering) {
    makeStore();
    const PairedStation paired = pairedFake();
    store->start();
    StationScreen screen(store.get(), paired.id);
    ASSERT_EQ(screen.body(), StationBody::overview);
    station.stop();
    ASSERT_TRUE(waitFor([&] { return screen.body() == StationBody::offline; }, 10000));
    EXPECT_EQ(subtitle(screen), QStringLiteral("Not reachable at 127.0.0.1"));
    EXPECT_FALSE(listenEnabled(screen));
    auto* empty = screen.bodyWidget()->findChild<EmptyState*>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->titleLabel()->text(), QStringLiteral("Can't reach Roof/East"));
    EXPECT_TRUE(empty->textLabel()->text().startsWith(
        QStringLiteral("Sondrelix tried 127.0.0.1:%1. ").arg(station.port())));

    station.start();
    ASSERT_TRUE(waitFor([&] { return screen.body() == StationBody::overview; }, 10000));
}

// The station no longer knows the key this computer holds: the screen says so (never "Can't
// reach"), and Pair Again… opens pairing at the station's address, which mends it.
TEST_F(StationScreenTest, ARefusedKeyIsSaidAndPairingAgainMendsIt) {
    makeStore();
    const PairedStation paired = pairedFake();
    store.reset();
    keys->set(paired.id, QStringLiteral("a key the station forgot"));
    makeStore().start();
    StationScreen screen(store.get(), paired.id);
    screen.show();
    std::vector<StationBody> bodies;
    QObject::connect(store.get(), &StationStore::reachableChanged, &screen,
                     [&] { bodies.push_back(*screen.body()); });
    ASSERT_TRUE(waitFor([&] { return screen.body() == StationBody::keyRefused; }, 10000));
    EXPECT_EQ(subtitle(screen), QStringLiteral("Not paired with this computer"));
    EXPECT_FALSE(listenEnabled(screen));
    auto* empty = screen.bodyWidget()->findChild<EmptyState*>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->titleLabel()->text(),
              QStringLiteral("Roof/East doesn't know this computer's key"));
    EXPECT_TRUE(empty->textLabel()->text().contains(QStringLiteral("\"Not paired\"")));
    EXPECT_EQ(empty->textLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(screen.bodyWidget()->findChild<PillButton*>(QStringLiteral("tryKeyAgain")), nullptr);

    auto* pairAgain = screen.bodyWidget()->findChild<PillButton*>(QStringLiteral("pairAgain"));
    ASSERT_NE(pairAgain, nullptr);
    pairAgain->click();
    auto* sheet = screen.window()->findChild<AddStationSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isPairStep());
    EXPECT_EQ(sheet->addressField()->text(), QStringLiteral("127.0.0.1:%1").arg(station.port()));
    sheet->codeField()->setText(QString::fromStdString(station.identity().code));
    sheet->pair();
    ASSERT_TRUE(waitFor([&] { return screen.body() == StationBody::overview; }, 10000));
    EXPECT_EQ(store->refusals().count(paired.id), 0u);
    // The station is polled while the keyring takes the new key, on its own thread.
    EXPECT_TRUE(waitFor(
        [&] { return keys->item(paired.id) == QString::fromStdString(station.identity().token); },
        10000));
    // Never shown as a station that does not answer.
    for (const StationBody body : bodies) {
        EXPECT_NE(body, StationBody::offline);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(StationScreenTest, OfflineCardOffersTheAddressSeenOnTheNetwork) {
    makeStore();
    const PairedStation paired = pairedFake();
    store->start();
    StationScreen screen(store.get(), paired.id);
    screen.show();
    station.stop();
    ASSERT_TRUE(waitFor([&] { return screen.body() == StationBody::offline; }, 10000));
    EXPECT_EQ(screen.bodyWidget()->findChild<QLabel*>(QStringLiteral("suggestedAddress")), nullptr);

    StationStoreTestAccess::suggest(*store, paired.id, QStringLiteral("10.0.0.7"), 8500);
    auto* seen = screen.bodyWidget()->findChild<QLabel*>(QStringLiteral("suggestedAddress"));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->text(), QStringLiteral("Seen on this network at 10.0.0.7:8500."));
    EXPECT_EQ(seen->textFormat(), Qt::PlainText);

    // "Change address…" opens the address sheet with the seen address filled in.
    const auto buttons = screen.bodyWidget()->findChildren<PillButton*>();
    ASSERT_EQ(buttons.size(), 1);
    buttons.front()->click();
    auto* sheet = screen.findChild<AddressSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->addressField()->text(), QStringLiteral("10.0.0.7:8500"));
    sheet->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(StationScreenTest, ForgettingTheListenedStationStopsTheStream) {
    makeStore();
    const PairedStation paired = pairedFake();
    StationScreen screen(store.get(), paired.id);
    screen.header()->actionButton()->click();
    ASSERT_TRUE(waitFor([&] { return station.openStreams() == 1; }));
    QPointer<QWidget> panelWidget = screen.bodyWidget();
    store->forget(paired);
    EXPECT_TRUE(screen.isRemoved());
    EXPECT_EQ(store->listener(), nullptr);
    EXPECT_TRUE(waitFor([&] { return station.openStreams() == 0; }));
    auto* removed = screen.findChild<EmptyState*>();
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->titleLabel()->text(), QStringLiteral("Station removed"));
}

// A retune through the station to another band leaves nothing of the old band in the scope's
// waterfall: the rows drawn before it are cleared in the listener's picture and in the scope,
// which had already copied them (the broadcast's band used to stand under the new scale until
// it scrolled out).
TEST_F(StationScreenTest, ScopeKeepsNoRowsOfTheOldBandAfterARetune) {
    fakestation::StreamPlan plan;
    plan.synthOptions.spectraPerSecond = 50;  // rows to fill the scope soon
    plan.synthOptions.statusPerSecond = 10;   // the new capture is told soon after the retune
    station.setStreamPlan(plan);
    makeStore();
    const PairedStation paired = pairedFake();
    StationScreen screen(store.get(), paired.id);
    screen.resize(1100, 900);
    screen.show();
    screen.header()->actionButton()->click();
    RemoteListenPanel* p = panel(screen);
    ASSERT_NE(p, nullptr);
    RemoteListener* listener = store->listener();
    ASSERT_NE(listener, nullptr);
    RemoteScope* scope = p->scope();
    auto rowsNow = [&] { return listener->waterfallRowsSince(std::nullopt).mark.rows; };
    ASSERT_TRUE(waitFor([&] { return rowsNow() >= 240; }, 20000));
    (void)scope->grab();  // the scope copies the rows of 145.5 MHz
    const std::uint64_t before = rowsNow();

    store->listen(paired, 156'800'000.0, DemodMode::nfm);
    ASSERT_EQ(store->listener(), listener);  // the running stream, retuned
    ASSERT_TRUE(waitFor([&] { return listener->status().freq == 156'800'000.0; }, 10000));
    const QImage shown = scope->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto answer = listener->waterfallRowsSince(std::nullopt);
    // At most this many of the newest rows can be of the new band; below them, up to the oldest
    // row drawn, every row was there before the retune.
    const int fresh = int(answer.mark.rows - before);
    const int height = answer.image.height();
    const int drawn = int(std::min<std::uint64_t>(before, std::uint64_t(height)));
    ASSERT_LT(fresh + 40, drawn);

    int oldPixels = 0;
    for (int y = fresh; y < drawn; ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(answer.image.constScanLine(y));
        for (int x = 0; x < answer.image.width(); ++x) {
            oldPixels += line[x] != WaterfallBuffer::kEmptyPixel ? 1 : 0;
        }
    }
    EXPECT_EQ(oldPixels, 0);

    // The same rows in the scope, a few device rows inside their edges and away from the frame
    // and the listened channel's line: all one colour, the empty waterfall's.
    const int top = int(std::ceil(std::max(90.0, 0.38 * scope->height()))) + 2;
    const double perRow = double(scope->height() - top) / height;
    const int from = top + int(std::ceil((fresh + 4) * perRow)) + 2;
    const int to = std::min(top + int((drawn - 4) * perRow) - 2, scope->height() - 4);
    ASSERT_LT(from + 3, to);
    const int channel = int(std::lround(scope->span().xOf(156'800'000.0)));
    const QRgb ground = shown.pixel(16, from);
    int stray = 0;
    for (int y = from; y <= to; ++y) {
        for (int x = 16; x < shown.width() - 16; ++x) {
            if (std::abs(x - channel) > 6 && shown.pixel(x, y) != ground) {
                ++stray;
            }
        }
    }
    EXPECT_EQ(stray, 0) << "rows " << from << ".." << to;
}

TEST_F(StationScreenTest, TuneBoxListensOnTheTypedFrequency) {
    makeStore();
    const PairedStation paired = pairedFake();
    StationScreen screen(store.get(), paired.id);
    auto* overview = qobject_cast<StationOverview*>(screen.bodyWidget());
    ASSERT_NE(overview, nullptr);
    typeText(overview->tuneField(), QStringLiteral("inf"));
    EXPECT_FALSE(overview->tuneButton()->isEnabled());
    overview->tuneField()->clear();
    typeText(overview->tuneField(), QStringLiteral("446,00625"));
    EXPECT_TRUE(overview->tuneButton()->isEnabled());
    overview->tuneButton()->click();
    ASSERT_NE(store->listener(), nullptr);
    EXPECT_DOUBLE_EQ(store->listener()->frequency(), 446'006'250);
    EXPECT_EQ(store->listener()->mode(), DemodMode::nfm);
}

TEST_F(StationScreenTest, FrequencyReadoutScrollsStepsAndTakesTypedEntries) {
    makeStore();
    const PairedStation paired = pairedFake();
    StationScreen screen(store.get(), paired.id);
    screen.resize(1100, 720);
    screen.header()->actionButton()->click();
    RemoteListenPanel* p = panel(screen);
    ASSERT_NE(p, nullptr);
    RemoteListener* listener = store->listener();
    RemoteFrequency* readout = p->frequency();
    ASSERT_DOUBLE_EQ(listener->frequency(), 145'500'000);

    // One wheel notch up over the MHz digit 4 (place 7).
    const auto catchers = readout->findChildren<ScrollCatcher*>();
    ASSERT_EQ(catchers.size(), readout->cells().size());
    ScrollCatcher* four = catchers[1];
    QWheelEvent notch(QPointF(2, 2), four->mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(four, &notch);
    EXPECT_DOUBLE_EQ(listener->frequency(), 155'500'000);

    // Keyboard: Right to the first kHz digit (place 5), Down steps it.
    readout->setFocus();
    for (int i = 0; i < 3; ++i) {
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(readout, &right);
    }
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(readout, &down);
    EXPECT_DOUBLE_EQ(listener->frequency(), 155'400'000);

    // Typed entries: Return applies a good one; a non-finite one and Escape change nothing.
    const struct {
        QString text;
        Qt::Key key;
        double hz;
    } rows[] = {
        {QStringLiteral("7100k"),       Qt::Key_Return, 7'100'000  },
        {QStringLiteral("inf"),         Qt::Key_Return, 7'100'000  },
        {QStringLiteral("1e30"),        Qt::Key_Return, 7'100'000  },
        {QStringLiteral("118.1"),       Qt::Key_Escape, 7'100'000  },
        {QStringLiteral(" 118.1 mhz "), Qt::Key_Return, 118'100'000}
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        clickAt(readout, QPoint(10, 10));
        ASSERT_TRUE(readout->isEditing());
        readout->field()->setText(row.text);
        QKeyEvent key(QEvent::KeyPress, row.key, Qt::NoModifier);
        QApplication::sendEvent(readout->field(), &key);
        EXPECT_FALSE(readout->isEditing());
        EXPECT_DOUBLE_EQ(listener->frequency(), row.hz);
    }
}

TEST_F(StationScreenTest, StripClickListensInTheBandsMode) {
    makeStore();
    const PairedStation paired = pairedFake();
    StationScreen screen(store.get(), paired.id);
    screen.resize(1100, 720);
    screen.show();
    auto* overview = qobject_cast<StationOverview*>(screen.bodyWidget());
    ASSERT_NE(overview, nullptr);
    ASSERT_EQ(overview->strips().size(), 1u);
    PanoramaStrip* strip = overview->strips()[0];
    // Levels -110, -90, -105 over 144...146 MHz: a click near the left picks the peak cell.
    const QRectF area = strip->stripRect();
    clickAt(strip, QPoint(int(area.left() + 2), int(area.center().y())));
    ASSERT_NE(store->listener(), nullptr);
    EXPECT_DOUBLE_EQ(store->listener()->frequency(), 145'000'000);
    EXPECT_EQ(store->listener()->mode(), DemodMode::nfm);
}

// A poll with new levels: the strip's picture is drawn off the main thread and, once it arrives,
// the strip shows exactly what a strip built with those levels shows; the old picture stands in
// meanwhile, never an empty strip.
TEST(PanoramaStripPicture, NewLevelsArriveAsAFreshStripDrawsThem) {
    uiTestApp();
    StationLive::Panorama before;
    before.key = before.band = before.name = QStringLiteral("2m");
    before.lo = 144e6;
    before.hi = 146e6;
    before.floor = -110;
    before.levels = {-110, -90, -105, -100};
    StationLive::Panorama after = before;
    after.levels = {-95, -110, -60, -108, -100};
    PanoramaStrip strip(before);
    strip.resize(400, strip.sizeHint().height());
    strip.show();
    const QImage old = strip.grab().toImage();
    strip.setPanorama(after);
    EXPECT_EQ(strip.grab().toImage(), old);
    ASSERT_TRUE(waitFor([&] { return strip.isPictureCurrent(); }));
    PanoramaStrip fresh(after);
    fresh.resize(strip.size());
    fresh.show();
    const QImage shown = strip.grab().toImage();
    EXPECT_NE(shown, old);
    EXPECT_EQ(shown, fresh.grab().toImage());
}

}  // namespace
