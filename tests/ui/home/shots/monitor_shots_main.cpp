// SPDX-License-Identifier: MIT
// Renders the activity, transmitters and home screens over the activity fixture (and over an
// empty log) in both appearances at 1100 x 720 and 700 x 720, DPR 1 and 2, to PNG files in the
// folder given, for looking at.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "activity_fixture.h"
#include "core/platform/notifier.h"
#include "ui/activity/activity_screen.h"
#include "ui/design/design_system.h"
#include "ui/design/theme.h"
#include "ui/home/home_screen.h"
#include "ui/transmitters/transmitter_screen.h"

namespace {

// The image holds size times dpr pixels but keeps the ratio, so the widget paints in logical
// coordinates: 1100 x 720 at 2 gives a 2200 x 1440 file with the same layout. The widget stays
// shown, so one screen can be shot again after its state changes.
void shoot(QWidget* w, const QString& folder, const QString& name, QSize size, double dpr) {
    w->resize(size);
    w->show();
    // Layout and other events posted by the resize and show are handled before rendering; the
    // second pass takes up what the first one queued.
    QApplication::processEvents();
    QApplication::processEvents();
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // A new QImage has undefined pixels, so whatever the widget leaves unpainted must get a colour
    // first.
    image.fill(Theme::current().ink);
    w->render(&image);
    image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

}  // namespace

int main(int argc, char** argv) {
    // These must be set before QApplication is constructed, since it picks its platform plugin
    // then; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SONDRELIX_SNAPSHOT", "1");
    qputenv("TZ", "UTC");
    QApplication app(argc, argv);
    installDesignSystem(app);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);

    QTemporaryDir dir;
    // The contexts below borrow the log as a raw pointer, so fx has to outlive every screen.
    const auto fx =
        activityfixture::feedActivityFixture(dir.filePath(QStringLiteral("a.json")), {});
    // "Now" is two minutes after the last sweep, at the end of the simulated week.
    const Timestamp now = addSeconds(*fx->now, 120);
    const WallClock clock = [now] { return now; };
    const QTimeZone utc = QTimeZone::utc();
    ActivityLog empty(dir.filePath(QStringLiteral("empty.json")));

    for (bool dark : {false, true}) {
        // This comes before any screen is built, and shoot() reads the current theme for its
        // background.
        applyAppearance(dark);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (int width : {1100, 700}) {
            const QSize size(width, 720);
            // Width and theme keep names apart, as in activity-all-1100-light.png; the two themes
            // give 30 files in all.
            const QString tail = QStringLiteral("-%1-%2").arg(width).arg(theme);
            AppContext ctx;
            ctx.activityLog = fx->log.get();
            {
                ActivityScreen s(ctx, nullptr, clock, utc);
                shoot(&s, folder, QStringLiteral("activity-all") + tail, size, 1);
                // The selection stays on this screen, so the unfiltered shot has to come first.
                s.selectChannel(118'100'000);
                shoot(&s, folder, QStringLiteral("activity-channel") + tail, size, 1);
                if (width == 1100) {
                    shoot(&s, folder, QStringLiteral("activity-channel@2x") + tail, size, 2);
                }
            }
            {
                TransmittersScreen s(ctx, nullptr, clock, utc);
                const auto on = fx->log->transmitters().on(118'100'000);
                // back() on an empty list is undefined; with no transmitter on the channel, the
                // shot is taken without a selection.
                if (!on.empty()) {
                    s.select(on.back().id);
                }
                shoot(&s, folder, QStringLiteral("transmitters-detail") + tail, size, 1);
            }
            {
                HomeScreen s(ctx, nullptr, clock, utc);
                shoot(&s, folder, QStringLiteral("home-idle") + tail, size, 1);
            }
            AppContext none;
            none.activityLog = &empty;
            {
                ActivityScreen s(none, nullptr, clock, utc);
                shoot(&s, folder, QStringLiteral("activity-empty") + tail, size, 1);
            }
            {
                TransmittersScreen s(none, nullptr, clock, utc);
                shoot(&s, folder, QStringLiteral("transmitters-empty") + tail, size, 1);
            }
            {
                HomeScreen s(none, nullptr, clock, utc);
                shoot(&s, folder, QStringLiteral("home-empty") + tail, size, 1);
            }
        }
    }
    return 0;
}
