// SPDX-License-Identifier: MIT
#include "ui/shell/updater.h"

#include <cstdio>
#include <thread>

#include <QElapsedTimer>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <httplib.h>

#include "shell_fixture.h"
#include "ui/shell/update_rules.h"

namespace {

using Result = Updater::Result;

// A feed server on 127.0.0.1 that answers each path with a fixed status, body and redirect.
class FeedServer {
public:
    struct Page {
        // The defaults let a row leave out the redirect, and they make Page default-constructible,
        // which m_pages[path] in page() needs before it assigns.
        Page(int code = 200, std::string text = {}, std::string redirect = {})
            : status(code), body(std::move(text)), location(std::move(redirect)) {}
        int status;
        std::string body;
        std::string location;
    };

    FeedServer() {
        m_server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            // The handler runs on the server's side and takes no lock, which is why the map must
            // be complete before a request arrives. A path without a page gets 404.
            const auto it = m_pages.find(req.path);
            if (it == m_pages.end()) {
                res.status = 404;
                return;
            }
            res.status = it->second.status;
            if (!it->second.location.empty()) {
                res.set_header("Location", it->second.location);
            }
            res.set_content(it->second.body, "application/json");
        });
        // Binding happens here, before the thread starts, so m_port is known as soon as the
        // constructor returns and url() can build addresses from it.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // The constructor returns only once the server is running. Otherwise a very short-lived
        // object could call stop() before there was a loop to stop, and the join in the destructor
        // could wait on a thread still serving.
        while (!m_server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~FeedServer() {
        // stop() makes listen_after_bind() return, which lets the join finish. The join has to
        // come before the members go: the handler reads m_pages, and destroying a joinable
        // std::thread ends the program.
        m_server.stop();
        m_thread.join();
    }
    // Pages are set before the first request.
    void page(const std::string& path, Page p) { m_pages[path] = std::move(p); }
    QString url(const std::string& path) const {
        return QString::fromStdString("http://127.0.0.1:" + std::to_string(m_port) + path);
    }

private:
    httplib::Server m_server;
    std::map<std::string, Page> m_pages;
    int m_port = -1;
    std::thread m_thread;
};

// Runs one check to its end, turning the event loop until the callback has stored an outcome or 15
// seconds pass. A check that never answers is recorded as a failure and yields a default outcome,
// so the caller can go on with its next row. Afterwards the updater must be ready to check again.
Updater::Outcome checkAgainst(const QString& feed,
                              const QString& version = QStringLiteral("1.2.0")) {
    // The last argument is what NotStartedCannotCheck passes as false; with true the updater
    // accepts checks.
    Updater updater([feed] { return feed; }, version, true);
    std::optional<Updater::Outcome> outcome;
    updater.checkNow([&](const Updater::Outcome& o) { outcome = o; });
    spinUntil([&] { return outcome.has_value(); }, 15'000);
    EXPECT_TRUE(outcome);
    EXPECT_TRUE(updater.canCheck());
    return outcome.value_or(Updater::Outcome{});
}

TEST(Updater, ChecksTheFeed) {
    shellTestApp();
    FeedServer server;
    // 1.10.0 must count as newer than the installed 1.2.0, although it sorts before it as text.
    server.page("/newer", {200, R"({"version": "1.10.0", "page": "https://example.org/1.10"})"});
    server.page("/same", {200, R"({"version": "1.2"})"});
    server.page("/older", {200, R"({"version": "1.1.9"})"});
    server.page("/garbage", {200, "<html>not a feed</html>"});
    server.page("/no-version", {200, R"({"page": "https://example.org"})"});
    server.page("/moved", {301, "", "/newer"});
    // The body names a high version on purpose: the status 500 has to decide, so the result is
    // unreachable and not newer.
    server.page("/gone", {500, R"({"version": "9.0"})"});

    // A port nobody listens on: bind one, then let it go.
    int closedPort = 0;
    {
        // The probe lives in its own block so that its destructor closes the port before the rows
        // run; a connection there is then refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    struct Row {
        const char* name;
        QString feed;
        Result result;
        // A piece of the message that must appear. In the redirect row it is the page address from
        // /newer, which shows that the redirect was followed to the feed behind it.
        const char* contains;
    };
    // A file address is treated like having no feed at all, not as a feed that could not be
    // reached.
    const Row rows[] = {
        {"newer",             server.url("/newer"),                                       Result::newer,
         "Sondrelix 1.10.0 is available. You have 1.2.0."                                                                                             },
        {"same",              server.url("/same"),                                        Result::upToDate,    "1.2.0 is the newest"                  },
        {"older",             server.url("/older"),                                       Result::upToDate,    "newest"                               },
        {"redirect",          server.url("/moved"),                                       Result::newer,       "https://example.org/1.10"             },
        {"malformed",         server.url("/garbage"),                                     Result::malformed,   "does not name a version"              },
        {"no version",        server.url("/no-version"),                                  Result::malformed,   "does not name a version"              },
        {"server error",      server.url("/gone"),                                        Result::unreachable, "could not be reached"                 },
        {"unreachable",       QStringLiteral("http://127.0.0.1:%1/feed").arg(closedPort),
         Result::unreachable,                                                                                  "could not be reached"                 },
        {"no feed",           QString(),                                                  Result::noFeed,      "Updates come the way it was installed"},
        {"not a web address", QStringLiteral("file:///etc/passwd"),                       Result::noFeed,
         "Updates come the way it was installed"                                                                                                      },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QElapsedTimer clock;
        clock.start();
        const Updater::Outcome outcome = checkAgainst(row.feed);
        EXPECT_EQ(outcome.result, row.result);
        EXPECT_TRUE(outcome.message.contains(QString::fromUtf8(row.contains)))
            << outcome.message.toStdString();
        // The time each check took is printed for the reader only; nothing is asserted about it.
        std::fprintf(stderr, "%s: %lld ms\n", row.name, clock.elapsed());
    }
}

// Without a feed the check names something a person can act on, not a setting no window offers.
TEST(UpdateRules, WithoutAFeedItSaysWhereUpdatesComeFrom) {
    const QString text = UpdateRules::noFeedMessage();
    EXPECT_FALSE(text.contains(QStringLiteral("feedURL"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("preferences"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("distribution's software updates")));
}

TEST(Updater, NotStartedCannotCheck) {
    shellTestApp();
    Updater updater([] { return QStringLiteral("http://127.0.0.1:1/feed"); }, QStringLiteral("1.0"),
                    false);
    // The feed address is a usable one, so it is the false passed to the constructor that makes
    // checking unavailable.
    EXPECT_FALSE(updater.canCheck());
    bool called = false;
    updater.checkNow([&](const Updater::Outcome&) { called = true; });
    EXPECT_FALSE(called);
}

TEST(UpdateRules, Versions) {
    struct Row {
        const char* candidate;
        const char* current;
        bool newer;
    };
    const Row rows[] = {
        {"1.10",     "1.9",   true },
        {"1.2",      "1.2.0", false},
        {"1.2.0.1",  "1.2",   true },
        {"0.9",      "1.0",   false},
        {"1.0-beta", "0.1",   false},
        {"1..2",     "0.1",   false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.candidate);
        EXPECT_EQ(UpdateRules::isNewer(QString::fromLatin1(row.candidate),
                                       QString::fromLatin1(row.current)),
                  row.newer);
    }
    // A page that is not a web address is left out of the message.
    const auto release =
        UpdateRules::parseFeed(R"x({"version": "2.0", "page": "javascript:alert(1)"})x");
    // An unsuitable page does not spoil the release: the feed still parses with its version, and
    // only the page comes back empty.
    ASSERT_TRUE(release);
    EXPECT_TRUE(release->page.isEmpty());
    EXPECT_FALSE(UpdateRules::parseFeed(QByteArray(UpdateRules::kMaxFeedBytes + 1, ' ')));
}

}  // namespace
