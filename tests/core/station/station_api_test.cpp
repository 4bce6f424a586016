// SPDX-License-Identifier: MIT
// Typed addresses, answer judging, and what goes into queries and bodies.
#include "core/station/station_api.h"

#include <gtest/gtest.h>

#include "core/station/station_address.h"

namespace {

// Table-driven checks of the station client's building blocks: typed text becomes a host and port,
// a host and port become a base URL, and a status with its body becomes success or a message. The
// later tests build requests, paths, query strings and JSON bodies from fixed inputs and compare
// them with exact text. Requests are built and inspected here, not sent. The stages are separate,
// so a port such as 99999 gets through parsing and is left for the base URL step to refuse.
TEST(ParseAddress, TypedText) {
    struct Row {
        const char* typed;
        const char* host;  // null: no result
        // Wider than a real port, so that out-of-range input survives parsing: 99999 and -5 come
        // back as typed. Text without a readable port gets 8457.
        std::int64_t port;
    };
    const Row rows[] = {
        {"",                               nullptr,         0    },
        {"   ",                            nullptr,         0    },
        {"http://",                        nullptr,         0    },
        {"  10.0.0.7 \n",                  "10.0.0.7",      8457 },
        {"10.0.0.7:9000",                  "10.0.0.7",      9000 },
        {"http://10.0.0.7:9000/#settings", "10.0.0.7",      9000 },
        {"10.0.0.7:+9000",                 "10.0.0.7",      9000 },
        {"10.0.0.7:",                      "10.0.0.7:",     8457 },
        {"10.0.0.7:abc",                   "10.0.0.7:abc",  8457 },
        {"[::1]",                          "::1",           8457 },
        {"[::1]:9000",                     "::1",           9000 },
        {"[::1]:",                         "::1",           8457 },
        {"[::1]:x",                        "::1",           8457 },
        {"[::1]9000",                      "::1",           8457 },
        {"::1",                            "::1",           8457 },
        {"2001:db8::7",                    "2001:db8::7",   8457 },
 // Two pieces once the empty one is dropped, yet an IPv6 address: not host fe80, port 1.
        {"fe80::1",                        "fe80::1",       8457 },
        {"fe80::1234",                     "fe80::1234",    8457 },
        {"10.0.0.7:0",                     "10.0.0.7",      0    },
        {"10.0.0.7:99999",                 "10.0.0.7",      99999},
        {"station.local:-5",               "station.local", -5   },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        const auto address = StationAddress::parse(QString::fromUtf8(row.typed));
        if (!row.host) {
            EXPECT_FALSE(address.has_value());
            continue;
        }
        // ASSERT leaves the whole test here because the next lines dereference the result. The
        // EXPECT lines let the remaining rows run.
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(address->host, QString::fromUtf8(row.host));
        EXPECT_EQ(address->port, row.port);
    }
}

TEST(StationAddress, UsableOnlyAsOneHostAndAPort) {
    struct Row {
        const char* host;
        std::int64_t port;
        bool usable;
    };
    // Ports are tried at both limits and one step outside: 1 and 65535 pass, 0 and 65536 do not.
    // The characters @, /, ? and # would each move part of the host text into another part of the
    // URL. ::1 passes bare and fails in brackets, which fits the bare form that parse returns.
    const Row rows[] = {
        {"10.0.0.7",          8457,  true },
        {"::1",               1,     true },
        {"station.local",     65535, true },
        {"10.0.0.7",          0,     false},
        {"10.0.0.7",          65536, false},
        {"10.0.0.7",          -1,    false},
        {"",                  8457,  false},
        {"two words",         8457,  false},
        {"user@evil.example", 8457,  false},
        {"evil.example/x",    8457,  false},
        {"evil.example?x",    8457,  false},
        {"evil.example#x",    8457,  false},
        {"10.0.0.7:",         8457,  false},
        {"[::1]",             8457,  false},
        {"tab\there",         8457,  false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.host);
        EXPECT_EQ(StationAddress::baseUrl(QString::fromUtf8(row.host), row.port).has_value(),
                  row.usable);
    }
    EXPECT_EQ(StationAddress::unusableMessage(),
              QStringLiteral("That address can't be used. Type a host name or IP address, and a "
                             "port from 1 to 65535."));
}

TEST(StationAPICheck, OnlyStatus200Succeeds) {
    struct Row {
        const char* name;
        // Empty when no HTTP answer arrived, which has its own message, apart from an answer with
        // an error status.
        std::optional<int> status;
        const char* body;
        const char* message;  // null: success
    };
    // 204 and 302 fail as well, so a harmless-looking status is not enough. A string under "error"
    // wins over the general text even when it is empty. A number there, or an array as the body,
    // falls back to the text with the status, such as (500).
    const Row rows[] = {
        {"200 with a body",  200,          "anything",                  nullptr                                    },
        {"200 empty",        200,          "",                          nullptr                                    },
        {"204 empty",        204,          "",                          "The station answered with an error (204)."},
        {"403 with text",    403,          R"({"error":"Not paired"})", "Not paired"                               },
        {"403 empty text",   403,          R"({"error":""})",           ""                                         },
        {"500 number error", 500,          R"({"error":5})",            "The station answered with an error (500)."},
        {"401 array",        401,          "[1,2]",                     "The station answered with an error (401)."},
        {"302 redirect",     302,          "",                          "The station answered with an error (302)."},
        {"no HTTP answer",   std::nullopt, "",                          "The station didn't answer."               },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto failure = StationAPI::check(row.status, QByteArray(row.body));
        if (!row.message) {
            EXPECT_FALSE(failure.has_value());
        } else {
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->message, QString::fromUtf8(row.message));
        }
    }
}

TEST(StationAPIRequest, BearerEvenWhenEmptyAndCompactJson) {
    const QUrl base(QStringLiteral("http://127.0.0.1:8457"));
    // A null QString still counts as a key and gives "Bearer " with nothing after it. Leaving the
    // header out takes std::nullopt, as in the hello request below.
    const auto plain = StationAPI::request(base, QStringLiteral("/api/live"), QString());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->request.rawHeader("Authorization"), QByteArray("Bearer "));
    EXPECT_EQ(plain->request.url().toString(), QStringLiteral("http://127.0.0.1:8457/api/live"));
    const auto none = StationAPI::request(base, QStringLiteral("/api/remote/hello"), std::nullopt);
    EXPECT_FALSE(none->request.hasRawHeader("Authorization"));

    // A key carrying a line break cannot add a header of its own.
    const auto sneaky =
        StationAPI::request(base, QStringLiteral("/api/live"), QStringLiteral("abc\r\nX-Evil: 1"));
    // The carriage return and line feed are dropped and the text on both sides is joined into one
    // header value.
    EXPECT_EQ(sneaky->request.rawHeader("Authorization"), QByteArray("Bearer abcX-Evil: 1"));

    const auto post =
        StationAPI::request(base, QStringLiteral("/api/channel"), QStringLiteral("t"), "POST",
                            StationAPI::Json{
                                {"freq",    1.5},
                                {"starred", 1  }
    });
    // The whole number must come out as 1 and not 1.0, with no blanks between the parts.
    EXPECT_EQ(post->body, QByteArray(R"({"freq":1.5,"starred":1})"));
    EXPECT_EQ(post->request.header(QNetworkRequest::ContentTypeHeader).toString(),
              QStringLiteral("application/json"));
    // An empty base URL gives no request at all, so a caller has to test the result before using
    // it.
    EXPECT_FALSE(StationAPI::request(QUrl(), QStringLiteral("/api/live"), QString()));
}

TEST(StationAPIPaths, SearchTextStaysOneParameter) {
    EXPECT_EQ(StationAPI::clipsPath(QStringLiteral("rain")), QStringLiteral("/api/clips?q=rain"));
    // Unescaped, & would start another parameter, = would split a name from a value, and + is read
    // as a space in form data.
    EXPECT_EQ(StationAPI::clipsPath(QStringLiteral("a&b=c+d")),
              QStringLiteral("/api/clips?q=a%26b%3Dc%2Bd"));
    EXPECT_EQ(StationAPI::clipsPath(QString()), QStringLiteral("/api/clips?q="));
    // The space becomes %20 and the accented letter its two UTF-8 bytes, while ~ needs no escape
    // and stays.
    EXPECT_EQ(StationAPI::clipsPath(QStringLiteral("# ~é")),
              QStringLiteral("/api/clips?q=%23%20~%C3%A9"));
    // Sends the finished path through request too: encoding it a second time would turn %26 into
    // %2526, and decoding it would bring the bare & back.
    const auto built =
        StationAPI::request(QUrl(QStringLiteral("http://127.0.0.1:1")),
                            StationAPI::clipsPath(QStringLiteral("a&b=c+d #")), QString());
    EXPECT_EQ(built->request.url().toEncoded(),
              QByteArray("http://127.0.0.1:1/api/clips?q=a%26b%3Dc%2Bd%20%23"));
}

TEST(StationAPIPaths, ClipFileIsOneSegment) {
    const QUrl base(QStringLiteral("http://10.0.0.7:8457"));
    EXPECT_EQ(StationAPI::clipUrl(base, QStringLiteral("rec 1.wav")).toEncoded(),
              QByteArray("http://10.0.0.7:8457/clips/rec%201.wav"));
    // The slashes inside the name become %2F, so the leading dots are part of one segment and not
    // a step to the parent folder. %3F keeps the question mark from starting a query.
    EXPECT_EQ(StationAPI::clipUrl(base, QStringLiteral("../a/b?.wav")).toEncoded(),
              QByteArray("http://10.0.0.7:8457/clips/..%2Fa%2Fb%3F.wav"));
}

TEST(StationAPIBodies, QueryAndTuneNumbers) {
    StationAPI::Tuning t;
    t.frequency = 145'500'000.0;
    t.mode = DemodMode::nfm;
    t.bandwidth = 12'500.0;
    // Squelch and gain still have their defaults here; automatic gain is written as -1.
    EXPECT_EQ(StationAPI::streamQuery(t),
              QStringLiteral("freq=145500000&mode=NFM&bw=12500&squelch=-150&gain=-1"));
    t.autoGain = false;
    t.gain = 40.7;
    EXPECT_TRUE(StationAPI::streamQuery(t)->endsWith(QStringLiteral("&gain=40")));
    EXPECT_TRUE(StationAPI::streamQuery(t, QStringLiteral("wide"))
                    ->endsWith(QStringLiteral("&gain=40&iq=wide")));
    // Negative values show that fractions are cut toward zero: -99.9 gives -99, where rounding
    // down would give -100, and -0.5 gives a plain 0 without a minus sign.
    t.squelch = -99.9;
    t.gain = -0.5;
    EXPECT_EQ(StationAPI::streamQuery(t),
              QStringLiteral("freq=145500000&mode=NFM&bw=12500&squelch=-99&gain=0"));

    const auto body = StationAPI::tuneBody(t);
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["gain"], 0);
    EXPECT_EQ((*body)["mode"], "NFM");
    t.autoGain = true;
    EXPECT_EQ((*StationAPI::tuneBody(t))["gain"], -1);

    struct Bad {
        const char* name;
        std::function<void(StationAPI::Tuning&)> change;
        // Separate from bodyRefused because the two differ in one row: 1e300 is finite, so JSON
        // can carry it, but it does not fit the whole number that the query writes.
        bool queryRefused;
        bool bodyRefused;
    };
    const Bad rows[] = {
        {"NaN frequency",                 [](auto& x) { x.frequency = std::nan(""); }, true,  true },
        {"infinite bandwidth",            [](auto& x) { x.bandwidth = INFINITY; },     true,  true },
        {"NaN squelch",                   [](auto& x) { x.squelch = std::nan(""); },   true,  true },
        {"frequency 1e300",               [](auto& x) { x.frequency = 1e300; },        true,  false},
        {"manual gain 1e19",
         [](auto& x) {
             // The manual value counts once automatic gain is off. 1e19 is above the largest
             // signed 64-bit integer, about 9.22e18.
             x.autoGain = false;
             x.gain = 1e19;
         },                                                                            true,  true },
        {"auto gain ignores a wild gain", [](auto& x) { x.gain = std::nan(""); },      false, false},
    };
    for (const Bad& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh Tuning with values that encode well, so a refusal comes from the row's own
        // change and not from an earlier row.
        StationAPI::Tuning x;
        x.frequency = 1e8;
        x.bandwidth = 1e4;
        row.change(x);
        EXPECT_EQ(!StationAPI::streamQuery(x).has_value(), row.queryRefused);
        EXPECT_EQ(!StationAPI::tuneBody(x).has_value(), row.bodyRefused);
    }
}

}  // namespace
