// SPDX-License-Identifier: MIT
// The station HTTP client against the fake station on 127.0.0.1.
#include <QNetworkProxyFactory>
#include <gtest/gtest.h>

#include "core/station/station_api.h"
#include "core/station/station_hello.h"
#include "core/station/station_live.h"
#include "scoped_env.h"
#include "station_fake_helpers.h"
#include "station_test_support.h"

namespace {

using fakestation::FakeStation;
using fakestation::Scripted;
using stationtest::await;
using stationtest::base;
using Json = StationAPI::Json;

// Sends real HTTP requests through StationAPI to a fake station and checks both ends: the result
// handed to the callback and the requests the station logged. Each test gets its own station, and
// the token is read from that station's identity, so the station must be declared before it. The
// helpers turn the callback style into plain return values by waiting for the answer. A test
// therefore scripts the station's answers first, then makes the call, then looks at the log.
class StationAPIAgainstFake : public ::testing::Test {
protected:
    void SetUp() override { stationtest::app(); }
    QObject context;
    FakeStation station;
    const QString token = QString::fromStdString(station.identity().token);

    // The key is optional because a request may go out without one; the time-out is a parameter so
    // that a test can make it shorter than the station's delay.
    StationResult<StationLive> live(const std::optional<QString>& key, int timeoutMs = 4000) {
        return await<StationLive>([&](auto done) {
            StationAPI::get<StationLive>(base(station), QStringLiteral("/api/live"), key, timeoutMs,
                                         &context, done);
        });
    }
    StationResult<Json> post(const QString& path, const Json& body) {
        return await<Json>([&](auto done) {
            StationAPI::post(base(station), path, token, body, 4000, &context, done);
        });
    }
};

TEST_F(StationAPIAgainstFake, GetCarriesTheBearerKeyAndDecodes) {
    const auto answer = live(token);
    ASSERT_TRUE(answer.ok()) << answer.failure().message.toStdString();
    EXPECT_EQ(answer.value().onAir.size(), 1u);
    const auto logged = station.requests("GET", "/api/live");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].header("Authorization"), "Bearer " + station.identity().token);

    const auto hello = await<StationHello>([&](auto done) {
        StationAPI::get<StationHello>(base(station), QStringLiteral("/api/remote/hello"),
                                      std::nullopt, 4000, &context, done);
    });
    ASSERT_TRUE(hello.ok());
    EXPECT_EQ(hello.value().id, QStringLiteral("station-7"));
    // Without a key the header must be missing altogether, not sent empty.
    EXPECT_FALSE(station.requests("GET", "/api/remote/hello")[0].hasHeader("Authorization"));
}

TEST_F(StationAPIAgainstFake, FailuresCarryTheStationsWordsOrTheStatus) {
    struct Row {
        const char* name;
        Scripted answer;
        StationFailure::Kind kind;
        const char* message;
    };
    // A status that counts as an error gives the body's "error" text if there is one, or else a
    // sentence with the number: 403 with an object gives "Not paired", 401 with an array gives
    // "(401)". A 204 is an error here too, as there is nothing to decode. With a 200, broken JSON
    // and a missing onAir field end in the same Decode message.
    const Row rows[] = {
        {"no content",
         {204, ""},
         StationFailure::Kind::Answer,
         "The station answered with an error (204)."                        },
        {"error without body",
         {500, ""},
         StationFailure::Kind::Answer,
         "The station answered with an error (500)."                        },
        {"error text",
         {403, R"({"error":"Not paired"})"},
         StationFailure::Kind::Answer,
         "Not paired"                                                       },
        {"array body",
         {401, "[1,2]"},
         StationFailure::Kind::Answer,
         "The station answered with an error (401)."                        },
        {"malformed JSON",
         {200, R"({"activity":)"},
         StationFailure::Kind::Decode,
         "The data couldn't be read because it isn't in the correct format."},
        {"no onAir",
         {200, R"({"activity":"a","detail":"d","receiver":true,"panoramas":[]})"},
         StationFailure::Kind::Decode,
         "The data couldn't be read because it isn't in the correct format."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Used up by the one request that follows, so each row meets its own answer and the wrong
        // key after the loop reaches the station's own check.
        station.once("GET /api/live", row.answer);
        const auto answer = live(token);
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.failure().kind, row.kind);
        EXPECT_EQ(answer.failure().message, QString::fromUtf8(row.message));
    }
    // The station's own refusal of a wrong key.
    const auto wrongKey = live(QStringLiteral("not-the-key"));
    ASSERT_FALSE(wrongKey.ok());
    EXPECT_EQ(wrongKey.failure().message, QStringLiteral("Not paired"));
}

TEST_F(StationAPIAgainstFake, PostGivesAnObjectOrAnEmptyOne) {
    // Both answers are queued up front and served in turn, one per pass: a JSON array, then plain
    // text. Neither is an object, yet with status 200 the call succeeds and gives an empty one.
    station.once("POST /api/channel", {200, "[1, 2]"});
    station.once("POST /api/channel", {200, "ok", "text/plain"});
    for (int i = 0; i < 2; ++i) {
        const auto answer =
            post(QStringLiteral("/api/channel"), {
                                                     {"freq",    1.0},
                                                     {"starred", 1  }
        });
        ASSERT_TRUE(answer.ok());
        EXPECT_EQ(answer.value(), Json::object());
    }
    const auto logged = station.requests("POST", "/api/channel");
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].header("Content-Type"), "application/json");
    // Compared as parsed JSON, so neither the order of the keys nor 1.0 against 1 matters.
    EXPECT_EQ(Json::parse(logged[0].body), (Json{
                                               {"freq",    1},
                                               {"starred", 1}
    }));
}

TEST_F(StationAPIAgainstFake, ARedirectIsAnErrorAndTheKeyStaysHome) {
    FakeStation elsewhere(fakestation::StationIdentity{"other", "Other", "x", "0"});
    station.always("GET /api/live", {302, "", "text/plain", elsewhere.baseText() + "/api/live"});
    const auto answer = live(token);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.failure().message,
              QStringLiteral("The station answered with an error (302)."));
    // Leaves time for a followed redirect to reach the second station, so that its empty log means
    // something.
    stationtest::spin(100);
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(StationAPIAgainstFake, ADeadProxyIsNeverUsed) {
    testsupport::ScopedEnv proxy("http_proxy", std::string("http://127.0.0.1:9"));
    testsupport::ScopedEnv upper("HTTP_PROXY", std::string("http://127.0.0.1:9"));
    // Makes Qt take its proxy from the environment set above. The setting holds for the whole
    // process, so it is switched off again before the result is checked, and later tests don't
    // inherit it.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    const auto answer = live(token);
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    EXPECT_TRUE(answer.ok()) << answer.failure().message.toStdString();
}

TEST_F(StationAPIAgainstFake, AnUnusableAddressSendsNothing) {
    const auto answer = await<StationLive>([&](auto done) {
        StationAPI::get<StationLive>(QUrl(), QStringLiteral("/api/live"), token, 4000, &context,
                                     done);
    });
    ASSERT_FALSE(answer.ok());
    // The call still answers through its callback, with a failure kind of its own that sets a bad
    // address apart from a network error.
    EXPECT_EQ(answer.failure().kind, StationFailure::Kind::Address);
    EXPECT_TRUE(station.requests().empty());
}

TEST_F(StationAPIAgainstFake, SlowHugeOrAbsentStations) {
    {
        SCOPED_TRACE("silence longer than the time-out");
        // The station waits 800 ms and the call allows 200 ms, so the time-out comes well before
        // the answer.
        station.once("GET /api/live", {200, FakeStation::defaultLive(), "application/json", "",
                                       std::chrono::milliseconds(800)});
        const auto answer = live(token, 200);
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.failure().message, QStringLiteral("The request timed out."));
    }
    {
        SCOPED_TRACE("an answer over 8 MiB");
        // 9 MiB is 9,437,184 bytes against a limit of 8,388,608. Spaces alone aren't valid JSON
        // either, so getting Transport and not Decode shows that the size ended the request before
        // any parsing.
        station.once("GET /api/live", {200, std::string(9 * 1024 * 1024, ' ')});
        const auto answer = live(token);
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.failure().kind, StationFailure::Kind::Transport);
    }
    {
        SCOPED_TRACE("nobody listening");
        // Stops the fixture's station for the rest of the test, so this case has to come last.
        station.stop();
        const auto answer = live(token);
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.failure().kind, StationFailure::Kind::Transport);
    }
}

TEST_F(StationAPIAgainstFake, NoAnswerOnceTheContextIsGone) {
    station.once("GET /api/live", {200, FakeStation::defaultLive(), "application/json", "",
                                   std::chrono::milliseconds(200)});
    bool called = false;
    {
        // Destroyed at the end of this block, while the station is still holding its answer back
        // for 200 ms. The flag lives outside the block because the callback refers to it.
        QObject shortLived;
        StationAPI::get<StationLive>(base(station), QStringLiteral("/api/live"), token, 4000,
                                     &shortLived,
                                     [&](StationResult<StationLive>) { called = true; });
    }
    // Twice the station's delay, so a callback that was still going to run would have run by now.
    stationtest::spin(400);
    EXPECT_FALSE(called);
}

}  // namespace
