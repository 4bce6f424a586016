// SPDX-License-Identifier: MIT
// The simulated week: the same bytes for the same seed, and the patterns the screens rely on.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "activity_fixture.h"
#include "core/scanner/week_hour.h"
#include "ui/activity/activity_rules.h"

namespace {

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "fixture-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

QByteArray feed(const QString& path, std::uint32_t seed) {
    activityfixture::Options o;
    o.seed = seed;
    activityfixture::feedActivityFixture(path, o);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

TEST(ActivityFixture, SameSeedSameBytes) {
    app();
    QTemporaryDir dir;
    const QByteArray a = feed(dir.filePath(QStringLiteral("a.json")), 7);
    const QByteArray b = feed(dir.filePath(QStringLiteral("b.json")), 7);
    ASSERT_GT(a.size(), 10000);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, feed(dir.filePath(QStringLiteral("c.json")), 8));
}

TEST(ActivityFixture, WeekOfPatternsAndTransmitters) {
    app();
    QTemporaryDir dir;
    const auto fx =
        activityfixture::feedActivityFixture(dir.filePath(QStringLiteral("w.json")), {});
    const ActivityLog& log = *fx->log;
    EXPECT_EQ(log.stations().size(), 12u);
    EXPECT_EQ(log.stations().begin()->second.name, QStringLiteral("CLASSIC"));
    EXPECT_TRUE(log.channels().at(156'800'000).alert);
    EXPECT_TRUE(log.channels().at(446'006'250).alert);
    EXPECT_GT(fx->alerts, 0);

    // The tower is a daytime channel: its busiest hour of a typical day lies between 07 and 21.
    const auto day = ActivityLog::byHourOfDay(log.profileForChannel(118'100'000));
    int peak = 0;
    for (int h = 1; h < 24; ++h) {
        if (day[h].value_or(0) > day[peak].value_or(0)) {
            peak = h;
        }
    }
    EXPECT_GE(peak, 7);
    EXPECT_LT(peak, 21);
    // PMR is an evening channel.
    const auto pmr = ActivityLog::byHourOfDay(log.profileForChannel(446'006'250));
    EXPECT_GT(pmr[20].value_or(0), 5 * pmr[10].value_or(0));
    // The business channels are quiet at the weekend.
    const auto biz = log.profileForChannel(163'025'000);
    EXPECT_EQ(biz[5 * 24 + 10].value_or(-1), 0.0);
    EXPECT_GT(biz[2 * 24 + 10].value_or(0), 0.0);

    // Several radios learned on the tower channel, apart in offset.
    EXPECT_GE(log.transmitters().on(118'100'000).size(), 3u);
}

}  // namespace
