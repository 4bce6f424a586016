// SPDX-License-Identifier: MIT
// A listening session against the fake station: framing across writes, refusals, reconnection
// with its growing delay, time-outs, broken frames, tuning and I/Q recording.
#include <cstring>
#include <limits>
#include <vector>

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "core/common/atomic_file.h"
#include "core/platform/null_audio_backend.h"
#include "core/platform/preference_store.h"
#include "core/signal/audio_output.h"
#include "core/signal/waterfall_buffer.h"
#include "core/station/remote_listener.h"
#include "scoped_env.h"
#include "station_fake_helpers.h"
#include "station_test_support.h"

namespace {

using fakestation::FakeStation;
using fakestation::StreamPlan;
using json_coding::Json;
using stationtest::waitFor;

// Puts a RemoteListener in front of a FakeStation and checks what it does with scripted streams. A
// test sets a StreamPlan or stops the station and calls listen(), which connects to the listener's
// signals before start(); the slots collect delays, statuses and states, which the test polls with
// waitFor while events run. These lists and the station's request log outlive a listener, so a
// test that listens more than once clears what it counts. status() makes a report frame of kind 1,
// whose frequency can serve as a mark of its place in the order.
std::string status(double freq, const std::string& state = "listening") {
    return fakestation::frame(1,
                              Json{
                                  {"state", state},
                                  {"freq",  freq },
                                  {"mode",  "NFM"}
    }
                                  .dump());
}

class Session : public ::testing::Test {
protected:
    void SetUp() override { stationtest::app(); }
    // The listener goes before the fixture's members do: lists such as states are declared after
    // it and would be destroyed first, while its signals could still write to them.
    void TearDown() override { listener.reset(); }

    // A further call replaces the listener but keeps the fixture's preferences and station. The
    // waits are cut to a tenth by default; tests that depend on timing pass their own.
    RemoteListener& listen(StationTiming timing = StationTiming().scaled(0.1),
                           double frequency = 145'500'000.0) {
        RemoteListener::Setup setup;
        setup.timing = timing;
        setup.audioBackend = [this] {
            auto backend = std::make_unique<NullAudioBackend>();
            // The listener owns the backend; this plain pointer lets a test act as the device, and
            // it is valid only as long as the listener keeps that backend.
            audio = backend.get();
            return backend;
        };
        setup.beep = [this] { ++beeps; };
        setup.recordingsFolder = QString::fromStdString(dir.path());
        setup.preferences = &preferences;
        listener = std::make_unique<RemoteListener>(stationtest::paired(station), frequency,
                                                    DemodMode::nfm, setup);
        QObject::connect(listener.get(), &RemoteListener::reconnectScheduled, &context,
                         [this](int, int delayMs) { delays.push_back(delayMs); });
        QObject::connect(listener.get(), &RemoteListener::statusChanged, &context,
                         [this] { statuses.push_back(listener->status().freq); });
        QObject::connect(listener.get(), &RemoteListener::stateChanged, &context,
                         [this] { states.push_back(listener->state()); });
        // Comes after the connections, since start() can change the state before it returns, as it
        // does for a frequency that cannot be sent.
        listener->start();
        return *listener;
    }

    size_t streamRequests() const { return station.requests("GET", "/api/remote/stream").size(); }

    testsupport::TempDir dir;
    PreferenceStore preferences{QString::fromStdString(dir.file("preferences.json"))};
    FakeStation station;
    QObject context;
    std::unique_ptr<RemoteListener> listener;
    NullAudioBackend* audio = nullptr;
    int beeps = 0;
    std::vector<int> delays;
    std::vector<double> statuses;
    std::vector<RemoteListenerState> states;
};

TEST_F(Session, FramesAcrossWritesInOrder) {
    StreamPlan plan;
    const std::string split = status(2);
    // The third report is cut at bytes 5 and 14, so it spans three writes, while the first write
    // holds two whole frames. The frame of kind 7 adds no status and must be passed over by its
    // exact length, or the report behind it would be lost.
    plan.writes = {status(1) + status(1.5), split.substr(0, 5), split.substr(5, 9),
                   split.substr(14), fakestation::frame(7, "skip me") + status(3)};
    plan.synth = false;
    // Keeps the connection open after the writes. If it closed, a reconnection would play them
    // again and add to statuses.
    plan.fault = StreamPlan::Fault::Stall;
    station.setStreamPlan(plan);
    listen();
    ASSERT_TRUE(waitFor([&] { return statuses.size() == 4; }));
    EXPECT_EQ(statuses, (std::vector<double>{1, 1.5, 2, 3}));
    EXPECT_TRUE(listener->state().isListening());
    EXPECT_EQ(streamRequests(), 1u);
    const auto request = station.requests("GET", "/api/remote/stream")[0];
    EXPECT_EQ(request.query, "freq=145500000&mode=NFM&bw=12500&squelch=-150&gain=-1");
    EXPECT_EQ(request.header("Authorization"), "Bearer " + station.identity().token);
}

TEST_F(Session, PlaysAndPublishesTheStream) {
    listen();
    ASSERT_TRUE(waitFor([&] { return listener->state().isListening(); }));
    EXPECT_EQ(listener->status().receiver, QStringLiteral("Fake RSP1"));
    EXPECT_EQ(listener->status().listeners, QStringList{QStringLiteral("Bench")});
    ASSERT_TRUE(waitFor([&] { return listener->waterfallRevision() >= 3; }));
    EXPECT_EQ(listener->spectrum().size(), 2048u);
    EXPECT_FALSE(listener->waterfallImage().isNull());
    // Playback starts once 250 ms of audio wait, and only once.
    ASSERT_TRUE(waitFor([&] { return listener->outputStarted(); }));
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->starts(), 1);
    ASSERT_TRUE(waitFor([&] { return listener->kbps() > 0.0; }));
    listener->stop();
    // No wait here: stop() has ended the session and the output by the time it returns.
    EXPECT_EQ(listener->state(), RemoteListenerState::ended(QStringLiteral("Stopped")));
    EXPECT_FALSE(listener->output().isRunning());
}

// A view that keeps its own copy of the waterfall from the new rows alone ends up with the
// listener's picture, row for row; a count it cannot know starts it over.
TEST_F(Session, NewWaterfallRowsRebuildThePicture) {
    listen();
    ASSERT_TRUE(waitFor([&] { return listener->waterfallRevision() >= 2; }));
    auto answer = listener->waterfallRowsSince(std::nullopt);
    ASSERT_TRUE(answer.whole);
    QImage copy = answer.image;
    ASSERT_EQ(copy.size(), QSize(1024, 360));
    RemoteListener::WaterfallMark mark = answer.mark;
    int folded = 0;
    // Three answers are possible: a whole picture replaces the copy, new rows push it down, and no
    // image leaves it as it is. With 3 new rows of 360, rows 0 to 2 come from the answer, row 3 is
    // the old row 0, and the old rows 357 to 359 drop off.
    auto fold = [&](const RemoteListener::WaterfallRows& next) {
        EXPECT_GE(next.mark.rows, mark.rows);
        if (next.whole) {
            copy = next.image;
        } else if (!next.image.isNull()) {
            const int fresh = next.image.height();
            EXPECT_EQ(std::uint64_t(fresh), next.mark.rows - mark.rows);
            QImage moved(copy.size(), copy.format());
            for (int y = 0; y < copy.height(); ++y) {
                const QImage& from = y < fresh ? next.image : copy;
                std::memcpy(moved.scanLine(y), from.constScanLine(y < fresh ? y : y - fresh),
                            size_t(copy.bytesPerLine()));
            }
            copy = moved;
            ++folded;
        }
        // Taken over in each case; a mark left behind would bring the same rows again and shift
        // them in twice.
        mark = next.mark;
    };
    ASSERT_TRUE(waitFor(
        [&] {
            fold(listener->waterfallRowsSince(mark));
            return folded >= 4;
        },
        10000));
    // Once the rows stop, the copy and the picture agree.
    listener->stop();
    // Compares only when a further call shows that the listener has no row beyond the mark.
    // Otherwise that answer is dropped without moving the mark, and the next round fetches the
    // same rows. Gives up after 100 rounds of 20 ms, about 2 s.
    for (int attempt = 0;; ++attempt) {
        ASSERT_LT(attempt, 100);
        fold(listener->waterfallRowsSince(mark));
        const QImage picture = listener->waterfallImage();
        const auto after = listener->waterfallRowsSince(mark);
        if (after.image.isNull() && !after.whole) {
            EXPECT_EQ(after.mark, mark);
            EXPECT_TRUE(copy == picture);
            break;
        }
        stationtest::spin(20);
    }
    // A count it cannot know, or a picture cleared or moved since: the whole picture again.
    EXPECT_TRUE(listener
                    ->waterfallRowsSince({
                        {mark.rows + 1, mark.moves}
    })
                    .whole);
    EXPECT_TRUE(listener
                    ->waterfallRowsSince({
                        {mark.rows, mark.moves + 1}
    })
                    .whole);
}

// The station's spectrum rows span its capture. When a status report says the capture moved (a
// retune through the station), the rows drawn so far move with it, or go when they belonged to
// another band or another rate; rows after the report stay as drawn.
TEST_F(Session, WaterfallRowsFollowTheStationsCapture) {
    constexpr double kCentre = 145'500'000.0;
    constexpr double kRate = 2'400'000.0;
    // 2,400,000 / 1024 = 2343.75 Hz, so a retune by 100 columns is 234,375 Hz.
    const double column = kRate / 1024;
    auto report = [](double centre, double rate) {
        return fakestation::frame(1,
                                  Json{
                                      {"state",  "listening"},
                                      {"freq",   centre     },
                                      {"mode",   "NFM"      },
                                      {"centre", centre     },
                                      {"rate",   rate       }
        }
                                      .dump());
    };
    // 1024 bins over the floor, one of them strong: one column each.
    auto spectrum = [](int lit) {
        std::vector<float> levels(1024, -110.0f);
        levels[size_t(lit)] = -20.0f;
        return fakestation::frame(2, fakestation::spectrumPayload(levels, -140.0f, 0.5f));
    };
    struct Row {
        const char* name;
        double centre;  // of the capture after the retune
        double rate;
        std::vector<int> older;  // lit columns of the two rows before the retune afterwards
    };
    // A signal keeps its frequency, so its column moves against the centre: 100 columns up takes
    // 500 to 400, 30 down takes it to 530. The other band is 11.3 MHz away, far outside a span of
    // 2.4 MHz, and at half the rate a column has another width, so in both cases nothing old
    // stays.
    const Row rows[] = {
        {"same_capture",        kCentre,                kRate,     {500}},
        {"hundred_columns_up",  kCentre + 100 * column, kRate,     {400}},
        {"thirty_columns_down", kCentre - 30 * column,  kRate,     {530}},
        {"another_band",        156'800'000.0,          kRate,     {}   },
        {"another_rate",        kCentre,                kRate / 2, {}   },
    };
    // The strong bin is drawn in the palette's last colour, so comparing pixels with it finds the
    // lit columns.
    const auto white = WaterfallBuffer::palette()[255];
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StreamPlan plan;
        // The first two rows are drawn under the old centre; the second report comes ahead of the
        // third row, in the same write.
        plan.writes = {report(kCentre, kRate) + spectrum(500) + spectrum(500),
                       report(row.centre, row.rate) + spectrum(200)};
        plan.synth = false;
        plan.fault = StreamPlan::Fault::Stall;
        station.setStreamPlan(plan);
        listen();
        // The count goes on when rows are cleared, so it reaches 3 in the cases with another band
        // or rate too.
        ASSERT_TRUE(
            waitFor([&] { return listener->waterfallRowsSince(std::nullopt).mark.rows == 3; }));
        const auto answer = listener->waterfallRowsSince(std::nullopt);
        EXPECT_EQ(answer.mark.moves > 0, row.older != std::vector<int>{500});
        std::vector<std::vector<int>> lit;
        for (int y = 0; y < 3; ++y) {
            const auto* line = reinterpret_cast<const uint32_t*>(answer.image.constScanLine(y));
            std::vector<int> columns;
            for (int x = 0; x < answer.image.width(); ++x) {
                if (line[x] == white) {
                    columns.push_back(x);
                }
            }
            lit.push_back(columns);
        }
        EXPECT_EQ(lit[0], std::vector<int>{200});
        EXPECT_EQ(lit[1], row.older);
        EXPECT_EQ(lit[2], row.older);
        listener.reset();
    }
}

TEST_F(Session, ATrickleOfBytesStillMakesFrames) {
    StreamPlan plan;
    plan.fault = StreamPlan::Fault::Slow;  // 7 bytes at a time
    station.setStreamPlan(plan);
    listen();
    ASSERT_TRUE(waitFor([&] { return listener->waterfallRevision() >= 2; }, 10000));
    EXPECT_TRUE(listener->state().isListening());
    EXPECT_EQ(listener->spectrum().size(), 2048u);
    EXPECT_TRUE(delays.empty());
}

TEST_F(Session, PlaybackKeepsTheCushionItWaitedFor) {
    listen();
    ASSERT_TRUE(waitFor([&] { return listener->outputStarted(); }));
    // The 250 ms gathered before the start are played, not thrown away: a device pulling 20 ms
    // every 20 ms from now on never finds the ring short.
    EXPECT_GE(listener->output().buffered(), 12'000u);
    std::vector<float> block(960);
    // 50 blocks of 960 samples are one second, 48,000 samples. That is four times the cushion of
    // 12,000 (250 ms), so the ring stays filled only if the stream keeps up.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(audio->pull(block.data(), block.size()));
        stationtest::spin(20);
    }
    EXPECT_EQ(listener->output().underruns(), 0u);
}

// A session whose output cannot start, or goes away (the sound server was killed), says so and
// tries the output again until it plays; the stream goes on meanwhile.
TEST_F(Session, AnOutputWithoutSoundIsToldAndTriedAgain) {
    listen();
    ASSERT_TRUE(waitFor([&] { return listener->outputStarted(); }));
    ASSERT_TRUE(audio);
    EXPECT_FALSE(listener->audioFailure().has_value());
    // Set before fail(), or the first retry could already succeed.
    audio->setStartFailure(QStringLiteral("No audio output device is available."));
    ASSERT_TRUE(audio->fail(QStringLiteral("The audio output stopped working.")));
    ASSERT_TRUE(waitFor([&] { return listener->audioFailure().has_value(); }));
    EXPECT_EQ(*listener->audioFailure(), QStringLiteral("The audio output stopped working."));
    EXPECT_TRUE(listener->state().isListening());
    // Retries that fail keep the first reason.
    const int attempts = audio->attempts();
    // Waits for two more attempts: when the second begins, the first has certainly been dealt
    // with.
    ASSERT_TRUE(waitFor([&] { return audio->attempts() > attempts + 1; }));
    EXPECT_EQ(*listener->audioFailure(), QStringLiteral("The audio output stopped working."));
    // A retry that starts and then fails before it plays (a server that hangs) keeps it too.
    audio->setStartFailure(QString());
    ASSERT_TRUE(waitFor([&] { return audio->isRunning(); }));
    // The device runs but has pulled nothing, so this counts as a start without sound.
    ASSERT_TRUE(audio->fail(QStringLiteral("The sound server does not answer.")));
    const int failedOpen = audio->attempts();
    ASSERT_TRUE(waitFor([&] { return audio->attempts() > failedOpen && audio->isRunning(); }));
    EXPECT_EQ(*listener->audioFailure(), QStringLiteral("The audio output stopped working."));
    // Cleared once the device takes sound.
    std::vector<float> block(960);
    EXPECT_TRUE(audio->pull(block.data(), block.size()));
    ASSERT_TRUE(waitFor([&] { return !listener->audioFailure().has_value(); }));
    EXPECT_TRUE(listener->output().isRunning());
    listener->stop();
    EXPECT_FALSE(listener->audioFailure().has_value());
}

// What the answer carries decides: JSON with an error gives the text shown, another body gives a
// sentence with the code, and both end the session. The empty body counts as a lost connection and
// is tried again.
TEST_F(Session, RefusalsEndTheSessionBodilessErrorsRetry) {
    struct Row {
        const char* name;
        StreamPlan plan;
        std::optional<RemoteListenerState> ended;  // none: reconnects
    };
    const Row rows[] = {
        {"404 with an error text", StreamPlan::refusal(404, R"({"error":"No remote listening"})"),
         RemoteListenerState::ended(QStringLiteral("No remote listening"))                                     },
        {"404 not JSON",           StreamPlan::refusal(404, "nope"),
         RemoteListenerState::ended(QStringLiteral("The station refused (404)."))                              },
        {"401 wrong key",          StreamPlan::refusal(401, R"({"error":"Not paired"})"),
         RemoteListenerState::ended(QStringLiteral("Not paired"))                                              },
        {"500 without a body",     StreamPlan::refusal(500, ""),                                   std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        station.clearLog();
        station.setStreamPlan(row.plan);
        delays.clear();
        listen();
        if (row.ended) {
            ASSERT_TRUE(waitFor([&] { return listener->state().isEnded(); }));
            EXPECT_EQ(listener->state(), *row.ended);
            // The first delay would be 150 ms at this scale (1500 ms times 0.1), so 400 ms are
            // enough to show an unwanted retry.
            stationtest::spin(400);
            EXPECT_EQ(streamRequests(), 1u);
            EXPECT_TRUE(delays.empty());
        } else {
            ASSERT_TRUE(waitFor([&] { return streamRequests() >= 2; }));
            EXPECT_EQ(listener->state(), RemoteListenerState::reconnecting(QStringLiteral(
                                             "Connection lost. Trying again\u2026")));
        }
    }
}

TEST_F(Session, BackOffGrowsToItsCapAndStartsAgainAfterSuccess) {
    const StationTiming timing = StationTiming().scaled(0.02);  // steps of 30 ms, at most 200 ms
    station.stop();
    listen(timing);
    ASSERT_TRUE(waitFor([&] { return delays.size() >= 8; }, 10000));
    // Each delay is 30 ms longer than the last until the cap: the sixth is 180, the seventh would
    // be 210 and is held at 200.
    EXPECT_EQ(std::vector<int>(delays.begin(), delays.begin() + 8),
              (std::vector<int>{30, 60, 90, 120, 150, 180, 200, 200}));
    EXPECT_EQ(listener->state(), RemoteListenerState::reconnecting(
                                     QStringLiteral("Connection lost. Trying again\u2026")));
    // Back, then the stream ends: the series starts again at the first step.
    StreamPlan plan;
    plan.fault = StreamPlan::Fault::CloseAfter;
    plan.seconds = 0.3;
    // Set before the server is back, so that the very next connection gets the short stream.
    station.setStreamPlan(plan);
    station.start();
    ASSERT_TRUE(waitFor([&] { return listener->state().isListening(); }, 10000));
    // Drops the delays of the failed attempts; the first one after a stream has run must be a
    // first step again, not 200.
    delays.clear();
    ASSERT_TRUE(waitFor([&] { return !delays.empty(); }, 10000));
    EXPECT_EQ(delays.front(), 30);
}

TEST_F(Session, SilenceAndBrokenFramesReconnect) {
    {
        SCOPED_TRACE("a stalled stream times out on our own idle timer");
        StreamPlan plan;
        plan.fault = StreamPlan::Fault::Stall;
        plan.seconds = 0.2;
        station.setStreamPlan(plan);
        listen(StationTiming().scaled(0.03));  // 450 ms of silence allowed
        ASSERT_TRUE(waitFor([&] { return !delays.empty(); }));
        const RemoteListenerState timedOut = RemoteListenerState::reconnecting(
            QStringLiteral("The station stopped answering. Trying again\u2026"));
        // Searched for instead of read from the end, because with a first delay of only 45 ms the
        // next attempt may have changed the state already.
        EXPECT_NE(std::find(states.begin(), states.end(), timedOut), states.end());
    }
    {
        SCOPED_TRACE("half a frame and a closed connection");
        StreamPlan plan;
        plan.fault = StreamPlan::Fault::TruncateClose;
        plan.seconds = 0.1;
        station.setStreamPlan(plan);
        states.clear();
        delays.clear();
        listen();
        ASSERT_TRUE(waitFor([&] { return !delays.empty(); }));
        EXPECT_EQ(states.back(), RemoteListenerState::reconnecting(
                                     QStringLiteral("Connection lost. Trying again\u2026")));
    }
    {
        SCOPED_TRACE("a header announcing 4 GiB is dropped at once, not waited for");
        StreamPlan plan;
        plan.fault = StreamPlan::Fault::HugeLength;
        station.setStreamPlan(plan);
        delays.clear();
        listen();
        ASSERT_TRUE(waitFor([&] { return delays.size() >= 2; }));
        // Each attempt was dropped long before the stream went silent.
        EXPECT_GE(streamRequests(), 2u);
    }
}

TEST_F(Session, StationEndedOrStartingReports) {
    {
        SCOPED_TRACE("starting, then a report");
        StreamPlan plan;
        plan.startState = "starting";
        station.setStreamPlan(plan);
        listen();
        ASSERT_TRUE(waitFor([&] { return listener->state().isListening(); }));
        EXPECT_EQ(states.front(), RemoteListenerState::connecting(QString()));
    }
    {
        SCOPED_TRACE("ended: no reconnection when the stream closes");
        StreamPlan plan;
        // No stall follows, so the connection closes after these frames, which without the ended
        // report would lead to a reconnection.
        plan.writes = {status(1), fakestation::frame(1, R"({"state":"ended","message":"Bye"})")};
        plan.synth = false;
        station.setStreamPlan(plan);
        station.clearLog();
        delays.clear();
        listen();
        ASSERT_TRUE(waitFor([&] { return listener->state().isEnded(); }));
        EXPECT_EQ(listener->state(), RemoteListenerState::ended(QStringLiteral("Bye")));
        stationtest::spin(400);
        EXPECT_TRUE(delays.empty());
        EXPECT_EQ(streamRequests(), 1u);
    }
}

TEST_F(Session, StopDuringTheWaitConnectsNoMore) {
    station.stop();
    listen(StationTiming().scaled(0.2));  // first wait 300 ms
    ASSERT_TRUE(waitFor([&] { return !delays.empty(); }));
    listener->stop();
    // The station is back at once, so a retry left running would reach it after its 300 ms and be
    // logged within the 800 ms.
    station.start();
    stationtest::spin(800);
    EXPECT_EQ(streamRequests(), 0u);
    EXPECT_EQ(listener->state(), RemoteListenerState::ended(QStringLiteral("Stopped")));
}

TEST_F(Session, TuningWaitsForAPauseAndSendsTheLastValues) {
    listen(StationTiming());  // the real 60 ms pause
    ASSERT_TRUE(waitFor([&] { return listener->state().isListening(); }));
    std::vector<QByteArray> sent;
    QObject::connect(listener.get(), &RemoteListener::tuneSent, &context,
                     [&](const QByteArray& body) { sent.push_back(body); });
    // Three changes about 20 ms apart. On a busy machine a gap can grow past the pause; the
    // requests are then judged by the gaps there were, not the ones meant.
    const auto pause = StationTiming().tuneDelay * 95 / 100;  // a coarse timer may fire 5 % early
    std::vector<fakestation::Clock::time_point> tuned;
    // Noted before the call, so the time measured up to a request can be a little too long, not
    // too short.
    tuned.push_back(fakestation::Clock::now());
    listener->tune(145'512'345.0, std::nullopt, std::nullopt);
    stationtest::spin(20);
    tuned.push_back(fakestation::Clock::now());
    listener->tune(std::nullopt, DemodMode::am, std::nullopt);
    stationtest::spin(20);
    tuned.push_back(fakestation::Clock::now());
    listener->tune(145'512'344.0, DemodMode::wfm, 150'000.0);
    ASSERT_TRUE(stationtest::waitForRequests(station, "POST", "/api/remote/tune"));
    stationtest::spin(200);
    const auto posts = station.requests("POST", "/api/remote/tune");
    ASSERT_FALSE(posts.empty());
    // Each request waited for a pause after the last change before it.
    for (const auto& post : posts) {
        // Finds the last change no later than the request. With changes at 0, 20 and 40 ms and a
        // request at 100, last is 40 and the wait is 60 ms, above the 57 ms (95 % of 60) that are
        // asked for.
        auto last = tuned.front();
        for (const auto& t : tuned) {
            if (t <= post.time) {
                last = t;
            }
        }
        EXPECT_GE(post.time - last, pause);
    }
    // Changes closer together than the pause went out as one request.
    size_t pauses = 0;
    // A gap at least as long as the pause may have let a request out between two changes; only
    // when there was none must all three have become one.
    for (size_t i = 1; i < tuned.size(); ++i) {
        pauses += tuned[i] - tuned[i - 1] >= pause ? 1 : 0;
    }
    if (pauses == 0) {
        EXPECT_EQ(posts.size(), 1u);
    }
    // 145,512,344 is rounded to 10 Hz, giving 145,512,340. The mode and bandwidth come from the
    // third call, which replaced the AM of the second; squelch and gain were not touched and are
    // sent all the same.
    EXPECT_EQ(Json::parse(posts.back().body), (Json{
                                                  {"freq",    145512340},
                                                  {"mode",    "WFM"    },
                                                  {"bw",      150000   },
                                                  {"squelch", -150     },
                                                  {"gain",    -1       }
    }));
    EXPECT_EQ(listener->bandwidth(), 150'000.0);
    // A mode without a bandwidth brings the mode's own, 10,000 for AM in place of the 150,000 set
    // before; naming the same mode again leaves it.
    listener->tune(std::nullopt, DemodMode::am, std::nullopt);
    EXPECT_EQ(listener->bandwidth(), 10'000.0);
    listener->tune(std::nullopt, DemodMode::am, std::nullopt);
    EXPECT_EQ(listener->bandwidth(), 10'000.0);
    EXPECT_EQ(beeps, 0);

    station.always("POST /api/remote/tune", {403, R"({"error":"No"})"});
    listener->setAutoGain(false);
    listener->setGain(40.7);
    // No events run from the tune() calls above to here, so these changes are still within one
    // pause and go out as one request, which is refused once: one beep.
    listener->applyReceiverSettings();
    ASSERT_TRUE(waitFor([&] { return beeps == 1; }));
    // The gain goes out as a whole number, with the fraction cut off: 40.7 becomes 40, not 41.
    EXPECT_EQ(Json::parse(station.requests("POST", "/api/remote/tune").back().body)["gain"], 40);
    // A value that cannot be sent is not: no request, the alert sound.
    listener->setGain(1e19);
    // 1e19 is above the largest signed 64-bit integer, about 9.2e18. It is turned down within the
    // call, so the second beep needs no wait.
    listener->applyReceiverSettings();
    EXPECT_EQ(beeps, 2);
}

TEST_F(Session, RefusesFrequenciesNoReceiverTunes) {
    listen(StationTiming());  // the real 60 ms pause
    ASSERT_TRUE(waitFor([&] { return listener->state().isListening(); }));
    // A recording is under way because a bandwidth change would end it; that it goes on shows that
    // a refused call changed nothing.
    listener->recordIQ(RemoteIQKind::Narrow);
    ASSERT_TRUE(waitFor([&] { return listener->iqSeconds() > 0.05; }));
    // Counted after I/Q has begun to arrive, as starting a recording itself makes a new stream
    // request.
    const size_t connections = streamRequests();
    // The two near values stay out of range after rounding to 10 Hz, unlike 149,995 and
    // 2,000,000,004 below, which round to exactly 150,000 and 2,000,000,000. A NaN is neither
    // below nor above a limit, so it would pass a check that only asks whether a value lies
    // outside.
    const struct {
        const char* name;
        double hz;
    } refused[] = {
        {"far_above",        1e300                                   },
        {"just_above_2_ghz", 2'000'000'010.0                         },
        {"just_below",       149'990.0                               },
        {"negative",         -145'500'000.0                          },
        {"not_a_number",     std::numeric_limits<double>::quiet_NaN()},
        {"infinite",         std::numeric_limits<double>::infinity() },
    };
    int expectedBeeps = 0;
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        listener->tune(row.hz, DemodMode::am, 20'000.0);
        EXPECT_EQ(beeps, ++expectedBeeps);
        EXPECT_EQ(listener->frequency(), 145'500'000.0);
        EXPECT_EQ(listener->mode(), DemodMode::nfm);
        EXPECT_EQ(listener->bandwidth(), 12'500.0);
        EXPECT_TRUE(listener->recordingIQ().has_value());
    }
    stationtest::spin(200);
    EXPECT_TRUE(station.requests("POST", "/api/remote/tune").empty());
    EXPECT_EQ(streamRequests(), connections);

    // The ends are tunable, after the 10 Hz rounding.
    listener->tune(149'995.0, std::nullopt, std::nullopt);
    EXPECT_EQ(listener->frequency(), 150'000.0);
    listener->tune(2'000'000'004.0, std::nullopt, std::nullopt);
    EXPECT_EQ(listener->frequency(), 2'000'000'000.0);
    ASSERT_TRUE(stationtest::waitForRequests(station, "POST", "/api/remote/tune"));
    EXPECT_EQ(Json::parse(station.requests("POST", "/api/remote/tune").back().body)["freq"],
              2000000000);
    EXPECT_EQ(beeps, expectedBeeps);
}

TEST_F(Session, AFrequencyNoReceiverTunesFromTheStartIsNeverSent) {
    listen(StationTiming(), 1e300);
    // start() ends the session itself, before any connection, so the state is there without a
    // wait.
    EXPECT_EQ(
        listener->state(),
        RemoteListenerState::ended(QStringLiteral("These settings can't be sent to the station.")));
    listener->setSquelch(-90.0);
    listener->applyReceiverSettings();
    EXPECT_EQ(beeps, 1);
    stationtest::spin(200);
    EXPECT_EQ(streamRequests(), 0u);
    EXPECT_TRUE(station.requests("POST", "/api/remote/tune").empty());
}

// A recording is a pair of files with the same name, the samples in .sigmf-data and their
// description in .sigmf-meta. The tests call this once iqSaved() has a value, when both can be
// read.
Json meta(const QString& dataPath) {
    QString path = dataPath;
    path.replace(QStringLiteral(".sigmf-data"), QStringLiteral(".sigmf-meta"));
    return Json::parse(readWholeFile(path).value().toStdString());
}

TEST_F(Session, RecordsIqIntoOneFileUntilRetuned) {
    listen();
    ASSERT_TRUE(waitFor([&] { return listener->state().isListening(); }));
    listener->recordIQ(RemoteIQKind::Narrow);
    listener->recordIQ(RemoteIQKind::Wide);  // one recording at a time
    ASSERT_EQ(listener->recordingIQ(), RemoteIQKind::Narrow);
    ASSERT_TRUE(waitFor([&] { return listener->iqSeconds() > 0.1; }));
    // I/Q is asked for in the stream's query, so starting a recording means a new stream request.
    EXPECT_TRUE(station.requests("GET", "/api/remote/stream").back().query.ends_with("&iq=narrow"));
    // Squelch leaves it running; a bandwidth change ends it and reconnects without I/Q.
    listener->setSquelch(-90.0);
    listener->applyReceiverSettings();
    EXPECT_TRUE(listener->recordingIQ().has_value());
    const size_t before = streamRequests();
    listener->tune(std::nullopt, std::nullopt, 15'000.0);
    // Recording ends within the call, but the file is finished later, which is why iqSaved() is
    // waited for.
    EXPECT_FALSE(listener->recordingIQ().has_value());
    ASSERT_TRUE(waitFor([&] { return listener->iqSaved().has_value(); }));
    ASSERT_TRUE(waitFor([&] { return streamRequests() > before; }));
    EXPECT_FALSE(station.requests("GET", "/api/remote/stream").back().query.ends_with("iq=narrow"));

    const QString data = *listener->iqSaved();
    const QString name = QFileInfo(data).fileName();
    // A slash in the station's name, Roof/East, would split the path, so it becomes a hyphen here;
    // the metadata below keeps the name as it is.
    EXPECT_TRUE(name.startsWith(QStringLiteral("Roof-East 145.5000 MHz "))) << name.toStdString();
    EXPECT_TRUE(name.endsWith(QStringLiteral(" IQ.sigmf-data")));
    const Json m = meta(data);
    EXPECT_EQ(m["global"]["core:datatype"], "ci16_le");
    EXPECT_EQ(m["global"]["core:sample_rate"], 240000);
    EXPECT_EQ(m["global"]["core:hw"], "Fake RSP1");
    EXPECT_EQ(m["global"]["core:recorder"], "Sondrelix dev from Roof/East");
    EXPECT_EQ(m["global"]["core:description"], "Recorded remotely from a Sondrelix Station");
    EXPECT_EQ(m["captures"][0]["core:frequency"], 145500000);
    EXPECT_EQ(m["captures"][0]["core:datetime"].get<std::string>().size(), 20u);  // no fraction
    // One ci16_le sample is two 16-bit numbers, 4 bytes; a remainder would mean that a sample was
    // cut in half.
    EXPECT_EQ(QFileInfo(data).size() % 4, 0);
    EXPECT_GT(QFileInfo(data).size(), 0);

    // A wide recording takes the station's centre and 8-bit pairs; a second one in the same
    // second gets a name of its own.
    listener->recordIQ(RemoteIQKind::Wide);
    ASSERT_TRUE(waitFor([&] { return listener->iqSeconds() > 0.05; }));
    listener->stopIQ();
    // The second call finds no recording to end and must leave the finished one alone.
    listener->stopIQ();
    ASSERT_TRUE(waitFor([&] { return listener->iqSaved().has_value(); }));
    EXPECT_NE(*listener->iqSaved(), data);
    const Json wide = meta(*listener->iqSaved());
    EXPECT_EQ(wide["global"]["core:datatype"], "ci8");
    EXPECT_EQ(wide["global"]["core:sample_rate"], 2400000);
    // The wide data covers the whole capture, whose centre is 600 kHz below the tuned frequency,
    // here 144,900,000.
    EXPECT_EQ(wide["captures"][0]["core:frequency"], 145500000 - 600000);
}

// With the station down no frame tells the rate, so the metadata gets the 240,000 of narrow I/Q.
// The file is kept although it is empty.
TEST_F(Session, ARecordingWithoutFramesFallsBackToTheNominalRate) {
    station.stop();
    listen();
    listener->recordIQ(RemoteIQKind::Narrow);
    ASSERT_TRUE(listener->recordingIQ().has_value());
    listener->stop();  // finishes the recording
    ASSERT_TRUE(waitFor([&] { return listener->iqSaved().has_value(); }));
    EXPECT_EQ(QFileInfo(*listener->iqSaved()).size(), 0);
    EXPECT_EQ(meta(*listener->iqSaved())["global"]["core:sample_rate"], 240000);
    // Unlike a bandwidth change, stop() leaves the kind set after the file is finished.
    EXPECT_EQ(listener->recordingIQ(), RemoteIQKind::Narrow);
}

TEST_F(Session, VolumeIsRememberedAndScalesTheSound) {
    listen();
    EXPECT_DOUBLE_EQ(listener->volume(), 0.8);
    listener->setVolume(0.5);
    // setVolume() stores the value at once; the next listener shares these preferences and takes
    // it from there, where a fresh file gave 0.8.
    EXPECT_EQ(preferences.doubleValue("stations.volume"), 0.5);
    listen();
    EXPECT_DOUBLE_EQ(listener->volume(), 0.5);
}

}  // namespace
