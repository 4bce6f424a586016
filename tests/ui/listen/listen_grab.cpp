// SPDX-License-Identifier: MIT
// Grabs the Listen screen with the now-playing bar under it at 1100 x 720, light and dark, on the
// emulated receiver's demo scene: FM with RDS, airband AM at zoom 16 with the hover readout and
// the helper, and the idle quick start; plus one snapshot picture.
#include "signals.h"
namespace sig = sondrelix::signals;

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>

#include "core/engine/radio_engine.h"
#include "core/library/sigmf_writer.h"
#include "core/platform/null_audio_backend.h"
#include "core/radio/bookmark_store.h"
#include "core/radio/radio_settings.h"
#include "msi_emulator.h"
#include "ui/design/design_system.h"
#include "ui/design/recording_dot.h"
#include "ui/design/theme.h"
#include "ui/listen/listen_screen.h"
#include "ui/listen/snapshot_card.h"
#include "ui/listen/spectrum_card.h"
#include "ui/listen/spectrum_view.h"
#include "ui/shell/now_playing_bar.h"

namespace {

// Waits at least this long while events are handled; a slow last pass can overrun it.
void pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// Two seconds of a band around 98.1 MHz with one FM station 300 kHz above the centre, as 16-bit
// I/Q in SigMF; returns the metadata file's path.
QString writeBand(const QString& folder) {
    const double rate = 2'400'000.0;
    QDir().mkpath(folder);
    const QString data = folder + QStringLiteral("/FM band.sigmf-data");
    sig::WfmProgram program;
    program.left = sig::tone(1000.0, 0.8);
    // Both channels carry the same 1 kHz tone, so there is no stereo difference between them.
    program.right = program.left;
    program.rds = true;
    program.station.ps = "SKYLARK";
    sig::Clock clock;
    clock.rate_hz = rate;
    // The offset is from the centre: 98.1 MHz plus 300 kHz puts the station at 98.4 MHz, where
    // main tunes for the replay.
    sig::WfmSource source(clock, 300'000.0, 0.3, program);
    // Two seconds at 2,400,000 samples a second ask for 4,800,000.
    const std::vector<float> iq = source.take(static_cast<size_t>(rate * 2));
    if (!sig::writeIqInt16(data.toStdString(), iq)) {
        // An empty path is the failure signal; main tests for it before opening the file.
        return QString();
    }
    SigMF::writeMeta(data, rate, 98'100'000.0, QDateTime::currentDateTime());
    return SigMF::metaPath(data);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installDesignSystem(app);
    RecordingDot::setAnimationsEnabled(false);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(out);
    QFile::remove(Settings::filePath());
    msiemu::SceneFile file;
    std::string error;
    if (!msiemu::parseSceneFile(std::string(SONDRELIX_SCENES_DIR) + "/demo.scene", &file, &error)) {
        qWarning("%s", error.c_str());
        return 1;
    }
    msiemu::applySceneFile(file);
    RadioEngine::Environment env;
    env.audioBackend = std::make_unique<NullAudioBackend>();
    // With no plug monitor running, the device list changes by the explicit refreshDevices calls,
    // here and again after the emulator is reset.
    env.startPlugMonitor = false;
    RadioEngine engine(std::move(env));
    engine.refreshDevices();
    BookmarkStore bookmarks;
    AppContext context;
    context.radio = &engine;
    context.bookmarks = &bookmarks;

    // Builds a fresh window for each appearance and saves one picture of each, so a call takes at
    // least 2 x 500 ms. The engine keeps running between them, and `after` is called once per
    // window.
    auto shoot = [&](const QString& name, const std::function<void(ListenScreen&)>& after = {}) {
        for (bool dark : {false, true}) {
            // The appearance is set before the widgets are built and before the palette below
            // reads the current theme's colour.
            applyAppearance(dark);
            QWidget window;
            window.setAutoFillBackground(true);
            QPalette p = window.palette();
            p.setColor(QPalette::Window, Theme::current().ink);
            window.setPalette(p);
            // The layout and the widgets added to it belong to the window on the stack, so they
            // are gone at the end of each pass, well before the engine they use.
            auto* column = new QVBoxLayout(&window);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            auto* screen = new ListenScreen(context, &window);
            // The stretch of 1 gives the screen all the height that the bar below leaves.
            column->addWidget(screen, 1);
            column->addWidget(new NowPlayingBar(
                context, [] { return Screen::of(Screen::Kind::listen); }, &window));
            window.resize(1100, 720);
            window.show();
            // Layout has to settle first, as `after` may read widget sizes; the shorter wait after
            // it lets its changes be drawn.
            pump(400);
            if (after) {
                after(*screen);
            }
            pump(100);
            window.grab().save(
                out + QStringLiteral("/") + name
                + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
        }
    };

    shoot(QStringLiteral("idle-quick-start"));

    engine.listen(104'900'000.0, QStringLiteral("fm"), DemodMode::wfm);
    QElapsedTimer t;
    t.start();
    // Radio text arrives over many RDS groups, so this polls for up to 20 seconds. On a timeout
    // the pictures are still taken, without the text.
    while (!engine.rds().radioText && t.elapsed() < 20000) {
        pump(100);
    }
    pump(2000);
    shoot(QStringLiteral("fm-rds"));
    {
        // Taken while the engine is still tuned to the FM station, before the change to airband.
        SnapshotCard card(engine, QDateTime::currentDateTime());
        card.render(2.0).save(out + QStringLiteral("/snapshot.png"));
    }

    engine.listen(118'100'000.0, QStringLiteral("air"), DemodMode::am);
    engine.setZoom(16);
    pump(3000);
    shoot(QStringLiteral("air-zoom16"), [](ListenScreen& s) {
        SpectrumView* view = s.card()->spectrum();
        // The point is a share of the view's real size, so it lies right of the middle at any
        // width. The event is delivered at once, so it can live on the stack.
        const QPointF at(view->width() * 0.6, view->height() * 0.5);
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
    });
    engine.stop();

    // A band recording replayed without a receiver, banner on top.
    msiemu::reset();
    // The engine was stopped before the emulator was reset; this second look makes it notice that
    // the receiver is gone.
    engine.refreshDevices();
    // The recording lasts two seconds, but the wait and the two pictures below take at least four,
    // so it has to start over to keep playing.
    engine.setReplayLoops(true);
    // The airband pictures left zoom 16 and AM behind; both are undone for the FM recording.
    engine.resetZoom();
    engine.setMode(DemodMode::wfm);
    const QTemporaryDir folder;
    const QString band = writeBand(folder.path());
    // A value returned by openIQFile means failure here, and the file is not opened at all when
    // writing it failed.
    if (band.isEmpty() || engine.openIQFile(band).has_value()) {
        qWarning("cannot replay the band recording");
        return 1;
    }
    // The recording spans 1.2 MHz to each side of 98.1 MHz, 96.9 to 99.3, so the station at 98.4
    // lies inside it.
    engine.setFrequency(98'400'000.0);
    pump(3000);
    shoot(QStringLiteral("replay-banner"));
    // Ends the replay before the temporary folder with its file is removed at the end of main.
    engine.stop();
    return 0;
}
