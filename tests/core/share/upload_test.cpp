// SPDX-License-Identifier: MIT
#include <QDateTime>
#include <gtest/gtest.h>

#include "core/platform/preference_store.h"
#include "core/share/share_status.h"
#include "core/share/spectrum_share_settings.h"
#include "core/share/spectrum_upload.h"
#include "core/share/upload_schedule.h"
#include "loopback_http_server.h"
#include "scoped_env.h"
#include "share_fixtures.h"

using sharetest::week;
using testsupport::LoopbackHttpServer;

namespace {

// Sends real uploads to a loopback HTTP server and checks when one starts, what it carries and
// what is remembered afterwards. The fixture fills an activity log and gives each server path a
// fixed answer; sharing() then builds settings aimed at one path. A test calls uploadIfDue, lets
// settle() run until the upload is over, and reads the stored date, the error and the requests the
// server received. The settings take their time from the fixture's now, so a week passes by
// assigning to it. Store, server and clock are shared by all rows of a table, so rows count
// requests relatively and clear the last upload.
const QString kMarine = QStringLiteral("marine");
const QDateTime kStart = QDateTime::fromString(QStringLiteral("2026-03-02T10:00:00Z"), Qt::ISODate);

class Upload : public ::testing::Test {
protected:
    Upload() {
        sharetest::app();
        log.band(kMarine,
                 week({
                     {10, 600}
        }),
                 week({{10, 60}}));
        log.band(QStringLiteral("*"),
                 week({
                     {10, 600}
        }),
                 week({{10, 60}}));
        log.channel(156.8e6, kMarine, 4,
                    week({
                        {10, 30}
        }),
                    *fromIso8601("2026-02-27T10:00:00Z"));
        server.answer("/ok", {200});
        server.answer("/empty", {204});
        server.answer("/missing", {404});
        server.answer("/fail", {500});
        // The target answers 200, so a client that followed the redirect would wrongly look
        // successful.
        server.answer("/moved", {302, "/ok"});
        server.answer("/stall", {200, {}, true});
    }

    // Sharing on with a valid square, posting to `path` on the loopback server.
    std::unique_ptr<SpectrumShareSettings> sharing(const std::string& path,
                                                   const char* scheme = "http",
                                                   int timeoutMs = SpectrumUpload::kTimeoutMs) {
        SpectrumShareSettings::Environment env;
        // Reads the member on each call, so moving now also affects settings that already exist.
        // Because the lambda holds this, the returned object must not outlive the fixture.
        env.clock = [this] { return now; };
        // A fixed zero offset from UTC keeps the dates in the summary independent of the machine's
        // time zone.
        env.zone = [] { return QTimeZone(0); };
        env.uploadTimeoutMs = timeoutMs;
        store.setString(SpectrumShareSettings::kEndpointKey,
                        QString::fromStdString(server.url(path, scheme)));
        auto share = std::make_unique<SpectrumShareSettings>(store, env);
        share->setEnabled(true);
        share->setGrid(QStringLiteral("JF96fc"));
        return share;
    }
    // Tells only that the upload has ended. Whether it was delivered has to be read from
    // lastUpload() and lastError().
    bool settle(SpectrumShareSettings& share) {
        return sharetest::runUntil([&] { return !share.uploading(); });
    }

    // Must stay ahead of store, whose initialiser asks it for a path; members are initialised in
    // declaration order.
    testsupport::TempDir dir;
    PreferenceStore store{QString::fromStdString(dir.file("preferences.json"))};
    LoopbackHttpServer server;
    sharetest::Log log;
    QDateTime now = kStart;
};

TEST_F(Upload, AnswersOfTheMapServer) {
    struct Row {
        const char* path;
        const char* scheme;
        bool delivered;
    };
    const Row rows[] = {
        {"/ok",      "http",  true },
        {"/empty",   "http",  true },
        {"/missing", "http",  false},
        {"/fail",    "http",  false},
        {"/moved",   "http",  false}, // a redirected POST would arrive
  // without its body
        {"/stall",   "http",  false},
        {"/ok",      "https", false}, // no TLS there: the handshake fails
  // and is not ignored
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.scheme) + " " + row.path);
        // The server keeps the requests of all rows, so each row compares with the count at its
        // own start.
        const std::size_t before = server.requests().size();
        // A delivered row stores the current time. Without removing it, the next unforced check
        // would be notDue and nothing would be sent.
        store.remove(SpectrumShareSettings::kLastUploadKey);
        // The stalling server holds its answer far longer than this time-out.
        const bool stall = std::string(row.path) == "/stall";
        auto share = sharing(row.path, row.scheme, stall ? 500 : SpectrumUpload::kTimeoutMs);
        ASSERT_EQ(share->uploadIfDue(log.source(), false), SpectrumShareSettings::Check::started);
        // The upload must already be flagged before the event loop has run, as a second check
        // relies on that to hold back.
        EXPECT_TRUE(share->uploading());
        ASSERT_TRUE(settle(*share));
        if (row.delivered) {
            EXPECT_EQ(share->lastUpload(), now);
            EXPECT_FALSE(share->lastError().has_value());
        } else {
            EXPECT_FALSE(share->lastUpload().has_value());
            EXPECT_EQ(share->lastError(), SpectrumShareSettings::kUploadFailed);
        }
        const auto requests = server.requests();
        // With https the handshake fails before an HTTP request exists, so there is none to count
        // or compare.
        if (std::string(row.scheme) == "http") {
            // Exactly one request, the POST itself: a redirect is not followed.
            ASSERT_EQ(requests.size(), before + 1);
            EXPECT_EQ(requests.back().path, row.path);
        }
    }
}

TEST_F(Upload, RequestCarriesTheSummary) {
    auto share = sharing("/ok");
    // Quotes and a line break have to be escaped in JSON, which a plain name would not test.
    share->setAntenna(QStringLiteral("long wire \"west\"\n2nd line"));
    ASSERT_EQ(share->uploadIfDue(log.source(), true), SpectrumShareSettings::Check::started);
    ASSERT_TRUE(settle(*share));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("X-Sondrelix-Schema"), "sondrelix.spectrum-summary/1");
    // Built from the same log, choices, time and zone as the upload, so the bodies can be compared
    // byte for byte.
    const auto expected = SpectrumExport::summary(
        log.source(), share->choices(),
        Timestamp{std::chrono::milliseconds{kStart.toMSecsSinceEpoch()}}, QTimeZone(0));
    EXPECT_EQ(r.body, SpectrumExport::json(expected).toStdString());
    // The comparison above uses the same encoder on both sides. Decoding the body shows that the
    // antenna text really survives.
    EXPECT_EQ(summaryFromJson(nlohmann::json::parse(r.body)).receiver.antenna,
              QStringLiteral("long wire \"west\"\n2nd line"));
    // The stored date reads back after a restart.
    SpectrumShareSettings again(store);
    EXPECT_EQ(again.lastUpload(), kStart);
}

TEST_F(Upload, WeeklyRuleWithAClock) {
    struct Row {
        const char* name;
        qint64 sinceLastS;  // now - lastUpload
        bool force;
        SpectrumShareSettings::Check check;
    };
    using Check = SpectrumShareSettings::Check;
    // The limit is inclusive: 604800 s is due, while 6 d 23 h, 601200 s, is not unless forced. A
    // last upload in the future also counts as due; otherwise a clock once set ahead would block
    // uploads until real time caught up.
    const qint64 week = 7 * 86400;
    const Row rows[] = {
        {"6 d 23 h",               week - 3600, false, Check::notDue },
        {"6 d 23 h, forced",       week - 3600, true,  Check::started},
        {"7 days",                 week,        false, Check::started},
        {"7 days, forced",         week,        true,  Check::started},
        {"a clock once set ahead", -10 * 86400, false, Check::started},
        {"a second in the future", -1,          false, Check::started},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto share = sharing("/ok");
        ASSERT_EQ(share->uploadIfDue(log.source(), true), Check::started);  // sets lastUpload
        ASSERT_TRUE(settle(*share));
        const std::size_t before = server.requests().size();
        // Moved only after the first upload was stamped with kStart, so the distance between the
        // two is exactly sinceLastS.
        now = kStart.addSecs(row.sinceLastS);
        EXPECT_EQ(share->uploadIfDue(log.source(), row.force), row.check);
        ASSERT_TRUE(settle(*share));
        EXPECT_EQ(server.requests().size(), before + (row.check == Check::started ? 1 : 0));
        // The next row's first upload must be stamped kStart again, or its distance would be
        // measured from the wrong moment.
        now = kStart;
        store.remove(SpectrumShareSettings::kLastUploadKey);
    }
}

TEST_F(Upload, TwoChecksInOneTurnSendOnce) {
    auto share = sharing("/ok");
    EXPECT_EQ(share->uploadIfDue(log.source(), false), SpectrumShareSettings::Check::started);
    // Forcing overrides the weekly rule but not an upload in progress. The event loop has not run
    // between the two calls.
    EXPECT_EQ(share->uploadIfDue(log.source(), true), SpectrumShareSettings::Check::busy);
    ASSERT_TRUE(settle(*share));
    sharetest::runFor(300);  // nothing more arrives late
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(Upload, SuccessAfterAFailureClearsTheError) {
    auto share = sharing("/fail");
    share->uploadIfDue(log.source(), false);
    ASSERT_TRUE(settle(*share));
    ASSERT_TRUE(share->lastError().has_value());
    // The next hourly check tries again, since nothing succeeded.
    now = kStart.addSecs(3600);
    // The endpoint is read from the store on each use, so the existing settings object switches to
    // the new path.
    store.setString(SpectrumShareSettings::kEndpointKey, QString::fromStdString(server.url("/ok")));
    EXPECT_EQ(share->uploadIfDue(log.source(), false), SpectrumShareSettings::Check::started);
    ASSERT_TRUE(settle(*share));
    EXPECT_FALSE(share->lastError().has_value());
    // The date is that of the successful attempt, an hour after kStart, not of the failed one.
    EXPECT_EQ(share->lastUpload(), now);
}

// Takes away one requirement at a time and restores it before the next. Most checks are forced, to
// show that force skips none of these conditions.
TEST_F(Upload, NothingGoesOutUnlessEverythingIsSet) {
    using Check = SpectrumShareSettings::Check;
    auto share = sharing("/ok");

    share->setEnabled(false);
    EXPECT_EQ(share->uploadIfDue(log.source(), true), Check::off);
    share->setEnabled(true);

    for (const char* grid : {"XX", ""}) {
        share->setGrid(QString::fromLatin1(grid));
        EXPECT_EQ(share->uploadIfDue(log.source(), true), Check::gridInvalid);
        EXPECT_NE(shareStatus(ShareState::of(*share)).text.left(2), QStringLiteral("On"));
    }
    share->setGrid(QStringLiteral("JF96"));

    store.remove(SpectrumShareSettings::kEndpointKey);
    EXPECT_EQ(share->uploadIfDue(log.source(), true), Check::noEndpoint);
    store.setString(SpectrumShareSettings::kEndpointKey, QString::fromStdString(server.url("/ok")));

    // An empty log, and a log whose every band is excluded, send nothing even when forced, and
    // "Send now" says why.
    sharetest::Log empty;
    EXPECT_EQ(share->uploadIfDue(empty.source(), true), Check::nothingToSend);
    // The log still holds the "*" band, which alone is not enough to send a summary.
    share->setExcludedBands({kMarine});
    EXPECT_EQ(share->uploadIfDue(log.source(), true), Check::nothingToSend);
    EXPECT_FALSE(sendNowText(Check::nothingToSend).isEmpty());
    // A refused check is not a failed upload, so it leaves no error behind.
    EXPECT_FALSE(share->lastError().has_value());
    EXPECT_FALSE(share->uploading());

    sharetest::runFor(300);
    // Counts since the fixture was built, so it covers every refusal above.
    EXPECT_TRUE(server.requests().empty());
}

// The schedule checks when it starts and then on every tick; the weekly rule decides.
TEST_F(Upload, ScheduleChecksAtStartAndOnEveryTick) {
    auto share = sharing("/ok");
    sharetest::ActivityLogFile file(log);
    // Declared last because it refers to both the settings and the log, and so it is destroyed
    // before them. With an interval of 50, the 300 run below leaves room for about six ticks.
    UploadSchedule schedule(*share, file.log(), 50);
    schedule.start();
    EXPECT_TRUE(share->uploading());  // the first check ran at once
    ASSERT_TRUE(settle(*share));
    sharetest::runFor(300);  // several ticks inside the week: nothing more
    EXPECT_EQ(server.requests().size(), 1u);
    // Exactly seven days is due, so a later tick of the running schedule has to send again without
    // a restart.
    now = kStart.addDays(7);
    ASSERT_TRUE(sharetest::runUntil([&] { return server.requests().size() == 2; }));
    schedule.stop();
}

}  // namespace
