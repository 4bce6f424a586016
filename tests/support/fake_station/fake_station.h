// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "stream_synth.h"

namespace httplib {
class Server;
struct Request;
struct Response;
class DataSink;
}  // namespace httplib

// A receiving station as the client sees it, for tests and demos: every endpoint of the station
// API on 127.0.0.1 (a port the system chooses unless one is given), with answers that can be
// scripted and a log of every request. Without scripting it behaves as a real station: hello,
// pairing with a code, bearer-token checks (401 {"error":"Not paired"}), live state, alerts,
// history, clips, starring, tuning and a never-ending stream of frames.
//
// Thread-safe: the server answers on its own threads; every setter and the log take one lock.
namespace fakestation {

using Clock = std::chrono::steady_clock;

struct LoggedRequest {
    std::string method;
    std::string path;    // decoded path
    std::string target;  // path and query as sent
    std::string query;   // raw query, without "?"
    std::multimap<std::string, std::string> headers;
    std::string body;
    Clock::time_point time;

    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

// One canned answer.
struct Scripted {
    Scripted(int status_ = 200, std::string body_ = {},
             std::string contentType_ = "application/json", std::string location_ = {},
             std::chrono::milliseconds delay_ = {})
        : status(status_),
          body(std::move(body_)),
          contentType(std::move(contentType_)),
          location(std::move(location_)),
          delay(delay_) {}

    int status;
    std::string body;
    std::string contentType;
    std::string location;  // a Location header (redirects)
    std::chrono::milliseconds delay;
};

// How the stream answers.
struct StreamPlan {
    enum class Fault {
        None,
        Slow,           // a few bytes at a time, slowly
        Stall,          // after the opening frames, silence with the connection open
        TruncateClose,  // half a frame, then the connection closes
        HugeLength,     // a header announcing 4 GiB, then bytes for ever
        CloseAfter,     // a clean end of the body after `seconds`
    };
    int status = 200;       // anything else: `errorBody` as the answer
    std::string errorBody;  // may be empty
    std::string location;   // with a 3xx status
    Fault fault = Fault::None;
    double seconds = 0.0;             // before the fault (CloseAfter, Stall, TruncateClose)
    std::vector<std::string> writes;  // raw chunks sent first, one write each, 30 ms apart
    bool synth = true;                // then the synthesised frames
    StreamSynth::Options synthOptions;
    std::string startState;  // a first status report with this state ("starting")

    // A stream request answered with `status` and `body` instead of frames.
    static StreamPlan refusal(int status, std::string body) {
        StreamPlan plan;
        plan.status = status;
        plan.errorBody = std::move(body);
        return plan;
    }
};

// Who the fake station is.
struct StationIdentity {
    std::string id = "station-7";
    std::string name = "Roof/East";
    std::string token = "tok-3f9a";
    std::string code = "123456";
};

class FakeStation {
public:
    using Identity = StationIdentity;

    // Starts listening on 127.0.0.1 (port 0: the system chooses). Throws when it cannot bind.
    explicit FakeStation(Identity identity = {}, int port = 0);
    ~FakeStation();
    FakeStation(const FakeStation&) = delete;
    FakeStation& operator=(const FakeStation&) = delete;

    int port() const { return m_port; }
    std::string host() const { return "127.0.0.1"; }
    std::string baseText() const;
    const Identity& identity() const { return m_identity; }

    // Stops answering (open streams end abruptly) / starts again on the same port.
    void stop();
    void start();
    bool running() const;

    // Answers for "METHOD /path": once() answers take turns before a permanent always() answer,
    // which takes precedence over the built-in behaviour.
    void once(const std::string& endpoint, Scripted answer);
    void always(const std::string& endpoint, Scripted answer);
    void clearScripts();

    // Built-in answers' content (JSON texts).
    void setLive(std::string json);
    void setAlerts(std::string json);
    void setHistory(std::string json);
    void setClips(std::string json);
    void setStreamPlan(StreamPlan plan);

    std::vector<LoggedRequest> requests() const;
    std::vector<LoggedRequest> requests(const std::string& method, const std::string& path) const;
    // Waits (up to `timeout`) until at least `count` requests for the endpoint have arrived.
    bool waitFor(const std::string& method, const std::string& path, size_t count,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const;
    void clearLog();
    // Streams currently open.
    int openStreams() const;

    // What the streams wrote, frame by frame, when each write had gone out: a spectrum's
    // sequence number (with markSpectra), the running count of audio samples, or 0.
    struct Sent {
        uint8_t type;
        uint64_t mark;
        Clock::time_point time;
    };
    void setLogFrames(bool on);
    std::vector<Sent> sent() const;

    static std::string defaultLive();

private:
    void handle(const httplib::Request& req, httplib::Response& res);
    void answerStream(const httplib::Request& req, httplib::Response& res, StreamPlan plan);
    bool authorised(const httplib::Request& req) const;
    void listenOn(int port);
    void logFrames(const std::string& bytes, uint64_t& audioSamples);

    Identity m_identity;
    int m_port = 0;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<LoggedRequest> m_log;
    std::map<std::string, std::deque<Scripted>> m_once;
    std::map<std::string, Scripted> m_always;
    std::string m_live;
    std::string m_alerts = R"({"alerts":[]})";
    std::string m_history;
    std::string m_clips = R"({"clips":[]})";
    StreamPlan m_plan;
    Tuning m_tuning;
    int m_openStreams = 0;
    bool m_logFrames = false;
    std::vector<Sent> m_sent;
    bool m_stopping = false;
};

// The stand-in station's activity log as its history answer: fourteen calls on two channels
// (2 m and PMR446), newest first, the newest ending at `newestEnd` (seconds since the epoch),
// and totals that count what the lists hold. Each channel's count, last call and hours of the
// day come from its calls.
std::string stationLog(double newestEnd);

// The recordings a scene offers, so that a person trying the client has something to play: a few
// calls of speech-like sound (16 kHz, 16-bit mono WAV) heard in the hour before `now` (seconds
// since the epoch), listed by the clips answer and served under /clips/.
struct SceneRecording {
    std::string file;
    double duration = 0;  // seconds, as listed; the WAV holds exactly that many samples
    std::string wav;
};
std::vector<SceneRecording> sceneRecordings();
void offerSceneRecordings(FakeStation& station, long long now);

}  // namespace fakestation
