// SPDX-License-Identifier: MIT
// The spectrum map screen through the layout audit's look at the widgets, at the detail
// column's width at 1100 x 720 and at the 860 x 600 minimum, light and dark, tall enough that
// nothing is scrolled away: no text is cut and no widget reaches past its parent, with sharing
// off and an empty log, and with a week of activity, sharing on to the street, a map server, an
// export done and the last upload failed. With SONDRELIX_SHEET_SHOTS naming a folder, each is
// also saved there as a PNG to look at.

#include <memory>

#include <QDir>
#include <gtest/gtest.h>

#include "../../core/share/share_fixtures.h"
#include "../design/ui_test_app.h"
#include "core/platform/preference_store.h"
#include "core/share/spectrum_share_settings.h"
#include "ui/design/audit_scan.h"
#include "ui/design/design_system.h"
#include "ui/share/spectrum_map_screen.h"

namespace {

const Timestamp kNow = fromUnixSeconds(1'715'680'800);  // 2024-05-14 10:00 UTC

// Every band of the plan watched for a week, a busy channel in each.
sharetest::Log everyBand() {
    using sharetest::week;
    sharetest::Log log;
    const Timestamp first = fromUnixSeconds(1'715'000'000);
    const char* const bands[] = {"fm",     "air",   "marine", "pmr", "vhfbiz",
                                 "uhfbiz", "ham2m", "ham70",  "sw",  "hamhf"};
    double hz = 30e6;
    for (const char* band : bands) {
        log.band(QLatin1String(band),
                 week({
                     {10, 3600}
        }),
                 week({{10, 600}}));
        log.channel(hz, QLatin1String(band), 5,
                    week({
                        {10, 120}
        }),
                    first, DemodMode::nfm);
        hz += 10e6;
    }
    log.band(QStringLiteral("*"),
             week({
                 {10, 3600}
    }),
             week({{10, 600}}));
    return log;
}

struct Case {
    const char* name;
    bool busy;
};

}  // namespace

TEST(MapScreenLayout, NothingCutAtEitherWidth) {
    uiTestApp();
    const QString shots = qEnvironmentVariable("SONDRELIX_SHEET_SHOTS");
    for (const Case& c : {
             Case{"map-empty",   false},
             Case{"map-sharing", true }
    }) {
        testsupport::TempDir dir;
        PreferenceStore store(QString::fromStdString(dir.file("prefs.json")));
        sharetest::ActivityLogFile logFile(c.busy ? everyBand() : sharetest::Log{});
        ShareEnvironment shareEnv;
        shareEnv.clock = [] { return QDateTime::fromSecsSinceEpoch(1'715'680'800, Qt::UTC); };
        SpectrumShareSettings share(store, shareEnv);
        SpectrumMapScreen::Environment env;
        env.now = [] { return kNow; };
        env.zone = [] { return QTimeZone(0); };
        const QString saved = QString::fromStdString(dir.file("summary.json"));
        env.chooseSavePath = [&](const QString&) { return std::optional<QString>(saved); };
        SpectrumMapScreen screen(const_cast<ActivityLog&>(logFile.log()), share, env);
        screen.setAutoFillBackground(true);
        if (c.busy) {
            store.setString(SpectrumShareSettings::kEndpointKey,
                            QStringLiteral("http://127.0.0.1:9/sondrelix/atlas/contribute.php"));
            share.setGrid(QStringLiteral("JF96fc"));
            share.setEnabled(true);
            share.setPrecise(true);
            share.setAntenna(QStringLiteral("discone on the roof, 12 m of coax"));
            screen.exportSummary();
        }
        for (const bool dark : {false, true}) {
            applyAppearance(dark);
            for (const int width : {879, 639}) {
                const QString name = QLatin1String(c.name) + QStringLiteral("-%1").arg(width)
                                     + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
                SCOPED_TRACE(name.toStdString());
                screen.resize(width, 1500);
                screen.show();
                screen.refreshNow();
                QApplication::processEvents();
                if (!shots.isEmpty()) {
                    QDir().mkpath(shots);
                    screen.grab().save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
                }
                const QStringList problems = LayoutAuditScan::problems({&screen});
                EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
            }
        }
        applyAppearance(false);
    }
}
