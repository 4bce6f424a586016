// SPDX-License-Identifier: MIT
#include "fake_station.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace fakestation {

namespace {

using Json = nlohmann::json;

// std::tolower is defined for unsigned char values and EOF, so each char is cast first; a plain
// negative char, as in UTF-8 text, would be undefined behaviour.
std::string lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// The body must already be JSON text, because it is sent as it stands without a check.
void answerJson(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_content(body, "application/json");
}

// Splits at the first question mark: "/a?x=1" gives "x=1". A target without a mark and one that
// ends in it both give an empty string.
std::string queryOf(const std::string& target) {
    const auto mark = target.find('?');
    return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

// The channels of the stand-in log and its calls, newest first: which channel, how long before
// the newest call's end the call ended, and how long it lasted (seconds).
struct LogChannel {
    double freq;
    const char* bandName;
    const char* mode;
    bool starred;
};
constexpr LogChannel kLogChannels[] = {
    {145'500'000.0, "2 m",    "Voice FM", false},
    {446'006'250.0, "PMR446", "NFM",      true },
};
// channel is an index into kLogChannels and must stay within it, because stationLog() uses it
// unchecked.
struct LogCall {
    int channel;
    double agoS;
    double lengthS;
};
// Keep agoS ascending: stationLog() copies the order into the feed and does not sort.
constexpr LogCall kLogCalls[] = {
    {0, 0,      12.5},
    {1, 420,    6   },
    {0, 1'380,  21  },
    {0, 2'700,  4   },
    {1, 3'900,  9   },
    {0, 5'520,  15  },
    {1, 7'260,  3   },
    {0, 9'000,  8   },
    {0, 11'400, 17  },
    {1, 14'100, 5   },
    {0, 17'700, 11  },
    {0, 22'500, 6   },
    {1, 27'900, 13  },
    {0, 34'200, 7   },
};

}  // namespace

// Makes one pass over kLogCalls that builds the feed and gathers each channel's figures, then
// turns those figures into the channel list. Since the totals come from the same pass, adding a
// call to the table updates the count, last time, hours and transmissions together.
std::string stationLog(double newestEnd) {
    Json feed = Json::array();
    struct Heard {
        int count = 0;
        double last = 0;
        Json profile = Json::array();
    };
    std::vector<Heard> heard(std::size(kLogChannels));
    for (Heard& h : heard) {
        // An hour stays null until a call falls into it, which keeps "nothing heard" apart from a
        // number of seconds.
        h.profile = Json(std::vector<Json>(24, nullptr));
    }
    for (const LogCall& call : kLogCalls) {
        const LogChannel& channel = kLogChannels[call.channel];
        // agoS measures back from newestEnd to the end of the call, so the start lies a further
        // lengthS earlier. With newestEnd 1'710'000'012.5, the first call runs from 1'710'000'000
        // to 1'710'000'012.5.
        const double end = newestEnd - call.agoS;
        const double start = end - call.lengthS;
        feed.push_back({
            {"freq",     channel.freq    },
            {"bandName", channel.bandName},
            {"mode",     "NFM"           },
            {"start",    start           },
            {"end",      end             },
            {"count",    1               }
        });
        Heard& h = heard[size_t(call.channel)];
        ++h.count;
        h.last = std::max(h.last, end);
        // Seconds on air in each hour of the station's day (UTC here).
        const auto hour = size_t(std::fmod(std::floor(start / 3600.0), 24.0) + 24) % 24;
        // A call's whole length goes to the hour it started in, even if it runs into the next.
        // With newestEnd 1'710'000'012.5, the first call starts at hour 475'000 since the epoch,
        // which is hour 16 of the day, so slot 16 gets 12.5. The 21 s and 4 s calls on that
        // channel both start in hour 15, where the slot goes from null to 21 and then 25.
        Json& slot = h.profile[hour];
        slot = (slot.is_null() ? 0.0 : slot.get<double>()) + call.lengthS;
    }
    Json channels = Json::array();
    int transmissions = 0;
    for (size_t i = 0; i < heard.size(); ++i) {
        const LogChannel& channel = kLogChannels[i];
        transmissions += heard[i].count;
        // The oldest call starts 34'207 s before newestEnd, about nine and a half hours, so the
        // week's count equals the whole count.
        channels.push_back({
            {"freq",     channel.freq    },
            {"bandName", channel.bandName},
            {"mode",     channel.mode    },
            {"count",    heard[i].count  },
            {"week",     heard[i].count  },
            {"last",     heard[i].last   },
            {"starred",  channel.starred },
            {"profile",  heard[i].profile}
        });
    }
    // The totals count what the lists hold: the whole log fits in them.
    const Json totals = {
        {"channels",       channels.size()},
        {"transmissions",  transmissions  },
        {"transmitters",   3              },
        {"stations",       1              },
        {"aircraft",       0              },
        {"scannedSeconds", 86400          }
    };
    return Json{
        {"totals",   totals  },
        {"feed",     feed    },
        {"channels", channels}
    }
        .dump();
}

namespace {

// A fixed time makes the default answer the same on every run. The newest call then starts at
// 1710000000, the "since" value of the channel on air in defaultLive().
std::string defaultHistory() {
    return stationLog(1'710'000'012.5);
}

}  // namespace

// Header names are compared without regard to case. Of several matches, the first in the
// multimap's key order wins. A missing header and one with an empty value both give an empty
// string; hasHeader() tells them apart.
std::string LoggedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (lower(key) == lower(name)) {
            return value;
        }
    }
    return {};
}

bool LoggedRequest::hasHeader(const std::string& name) const {
    for (const auto& entry : headers) {
        if (lower(entry.first) == lower(name)) {
            return true;
        }
    }
    return false;
}

// The text has to stay valid JSON across the joined literals, because the demo program parses it
// to change the detail field.
std::string FakeStation::defaultLive() {
    return R"({"app":"Sondrelix Station","version":"1.4.0","activity":"scanning",)"
           R"("detail":"Sweeping 4 bands","receiver":true,"receiverName":"Fake RSP1",)"
           R"("onAir":[{"freq":145500000,"band":"ham2m","bandName":"2 m","mode":"NFM","snr":18.5,)"
           R"("bw":12500,"since":1710000000,"last":1710000012,"live":true,"digital":false,"count":3}],)"
           R"("panoramas":[{"key":"ham2m","band":"ham2m","name":"2 m","lo":144000000,)"
           R"("hi":146000000,"floor":-110,"levels":[-110,-90,-105]}]})";
}

// The default answers are in place before listenOn() starts the thread that serves them. If
// listenOn() throws, no thread has been started and the destructor does not run.
FakeStation::FakeStation(Identity identity, int port)
    : m_identity(std::move(identity)), m_live(defaultLive()), m_history(defaultHistory()) {
    listenOn(port);
}

// The thread must be joined before the members go: destroying a joinable std::thread ends the
// program, and the request handler uses this object.
FakeStation::~FakeStation() {
    stop();
}

std::string FakeStation::baseText() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

void FakeStation::listenOn(int port) {
    {
        std::lock_guard lock(m_mutex);
        // Clears the flag left by an earlier stop() before the new server takes requests.
        m_stopping = false;
    }
    m_server = std::make_unique<httplib::Server>();
    // Enough workers for several open streams besides the ordinary requests.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(24); };
    // One request per connection: stopping never waits for an idle keep-alive connection.
    m_server->set_keep_alive_max_count(1);
    // The handler keeps a pointer to this object, so the object must stay at its address while the
    // server runs.
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        handle(req, res);
    };
    m_server->Get(".*", handler);
    m_server->Post(".*", handler);
    if (port == 0) {
        m_port = m_server->bind_to_any_port("127.0.0.1");
    } else {
        // Up to 100 tries with 20 ms after each failure, so a port that stays taken delays the
        // exception by about two seconds.
        bool bound = false;
        // A port just released may take a moment to be free again.
        for (int attempt = 0; attempt < 100 && !bound; ++attempt) {
            bound = m_server->bind_to_port("127.0.0.1", port);
            if (!bound) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        m_port = bound ? port : -1;
    }
    // Both ways of binding report failure as a negative port. Dropping the server first leaves
    // running() false and makes stop() do nothing.
    if (m_port <= 0) {
        m_server.reset();
        throw std::runtime_error("fake station: cannot listen on 127.0.0.1");
    }
    // The thread works on this raw pointer rather than on m_server, so the server has to outlive
    // it; stop() therefore joins before it resets.
    httplib::Server* server = m_server.get();
    m_thread = std::thread([server] { server->listen_after_bind(); });
    // stop() only reaches a server that is already running: wait for it to be.
    for (int i = 0; i < 5000 && !server->is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The order matters: set the flag, wake the waiters, stop the server, join its thread, then
// destroy it. The lock is released before the join because handle() takes the same mutex, and
// holding it could deadlock. A second call returns at once. m_port is kept for start().
void FakeStation::stop() {
    if (!m_server) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_server->stop();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_server.reset();
}

// m_port holds the port actually bound, so a station created with port 0 comes back at the same
// address. Scripts, answers and the request log live in this object and survive the restart.
void FakeStation::start() {
    if (!m_server) {
        listenOn(m_port);
    }
}

// m_server is not covered by m_mutex, so call running(), start() and stop() from one thread.
bool FakeStation::running() const {
    return m_server != nullptr;
}

// The key is the method, a space and the path without its query, exactly as handle() builds it.
// Answers for one endpoint are used in the order they were added.
void FakeStation::once(const std::string& endpoint, Scripted answer) {
    std::lock_guard lock(m_mutex);
    m_once[endpoint].push_back(std::move(answer));
}

// A later call for the same endpoint replaces the earlier answer.
void FakeStation::always(const std::string& endpoint, Scripted answer) {
    std::lock_guard lock(m_mutex);
    m_always[endpoint] = std::move(answer);
}

void FakeStation::clearScripts() {
    std::lock_guard lock(m_mutex);
    m_once.clear();
    m_always.clear();
}

void FakeStation::setLive(std::string json) {
    std::lock_guard lock(m_mutex);
    m_live = std::move(json);
}

void FakeStation::setAlerts(std::string json) {
    std::lock_guard lock(m_mutex);
    m_alerts = std::move(json);
}

void FakeStation::setHistory(std::string json) {
    std::lock_guard lock(m_mutex);
    m_history = std::move(json);
}

void FakeStation::setClips(std::string json) {
    std::lock_guard lock(m_mutex);
    m_clips = std::move(json);
}

// Applies to later requests; a stream already being answered keeps the copy that handle() took.
void FakeStation::setStreamPlan(StreamPlan plan) {
    std::lock_guard lock(m_mutex);
    m_plan = std::move(plan);
}

// Returns a copy, so the caller can read it without the lock while more requests arrive.
std::vector<LoggedRequest> FakeStation::requests() const {
    std::lock_guard lock(m_mutex);
    return m_log;
}

std::vector<LoggedRequest> FakeStation::requests(const std::string& method,
                                                 const std::string& path) const {
    std::lock_guard lock(m_mutex);
    std::vector<LoggedRequest> out;
    for (const LoggedRequest& r : m_log) {
        if (r.method == method && r.path == path) {
            out.push_back(r);
        }
    }
    return out;
}

// Counts matching requests since the last clearLog(), including those that came before this call,
// and returns false on timeout. handle() logs a request before answering it, so a true result does
// not mean that the answer has gone out.
bool FakeStation::waitFor(const std::string& method, const std::string& path, size_t count,
                          std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] {
        size_t n = 0;
        for (const LoggedRequest& r : m_log) {
            n += r.method == method && r.path == path ? 1 : 0;
        }
        return n >= count;
    });
}

void FakeStation::clearLog() {
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

// Switching logging off keeps the frames already recorded.
void FakeStation::setLogFrames(bool on) {
    std::lock_guard lock(m_mutex);
    m_logFrames = on;
}

std::vector<FakeStation::Sent> FakeStation::sent() const {
    std::lock_guard lock(m_mutex);
    return m_sent;
}

// Walks the frames of one write. Each has an 8-byte header, with the type in byte 0 and the
// payload length in bytes 4 to 7, lowest byte first. The bytes must begin with a header and hold
// whole frames. audioSamples belongs to the caller and carries the running count from one write to
// the next; it does not advance while logging is off.
void FakeStation::logFrames(const std::string& bytes, uint64_t& audioSamples) {
    // Taken before the lock, so waiting for the mutex does not shift the time. All frames of one
    // write share it.
    const auto now = Clock::now();
    std::lock_guard lock(m_mutex);
    if (!m_logFrames) {
        return;
    }
    auto byte = [&](size_t at) { return static_cast<uint8_t>(bytes[at]); };
    for (size_t at = 0; at + 8 <= bytes.size();) {
        // Length bytes 44, 1, 0, 0 give 44 + 256 = 300, so the next header is 308 bytes further
        // on.
        const uint32_t length = byte(at + 4) | byte(at + 5) << 8 | byte(at + 6) << 16
                                | static_cast<uint32_t>(byte(at + 7)) << 24;
        const uint8_t type = byte(at);
        uint64_t mark = 0;
        // The mark sits in payload bytes 28 and 29, hence at least 30 bytes of payload.
        if (type == 2 && length >= 30) {
            mark = byte(at + 8 + 28) | byte(at + 8 + 29) << 8;
        } else if (type == 3 && length >= 6) {
            // Payload bytes 4 and 5 hold this frame's sample count. Two frames of 320 samples get
            // the marks 320 and 640.
            audioSamples += byte(at + 8 + 4) | byte(at + 8 + 5) << 8;
            mark = audioSamples;
        }
        m_sent.push_back({type, mark, now});
        at += 8 + static_cast<size_t>(length);
    }
}

int FakeStation::openStreams() const {
    std::lock_guard lock(m_mutex);
    return m_openStreams;
}

// The header must match exactly, including the capital B and the single space. A missing header
// reads as an empty string and fails.
bool FakeStation::authorised(const httplib::Request& req) const {
    return req.get_header_value("Authorization") == "Bearer " + m_identity.token;
}

// Answers a request on one of the server's worker threads. It is logged first, then a scripted
// answer is tried, then the endpoints that need no token, and last those behind the token check. A
// script therefore also applies to a request without a valid token.
void FakeStation::handle(const httplib::Request& req, httplib::Response& res) {
    const std::string endpoint = req.method + " " + req.path;
    std::optional<Scripted> scripted;
    StreamPlan plan;
    std::string live, alerts, history, clips;
    {
        // Everything the answer needs is copied under one lock, so delays and sending happen
        // without holding it, and a setter called meanwhile affects later requests.
        std::lock_guard lock(m_mutex);
        LoggedRequest entry{req.method, req.path, req.target,  queryOf(req.target),
                            {},         req.body, Clock::now()};
        for (const auto& [key, value] : req.headers) {
            entry.headers.emplace(key, value);
        }
        m_log.push_back(std::move(entry));
        // An emptied queue stays in the map, so the empty check is what lets a permanent answer
        // take over.
        if (auto it = m_once.find(endpoint); it != m_once.end() && !it->second.empty()) {
            scripted = it->second.front();
            it->second.pop_front();
        } else if (auto always = m_always.find(endpoint); always != m_always.end()) {
            scripted = always->second;
        }
        plan = m_plan;
        live = m_live;
        alerts = m_alerts;
        history = m_history;
        clips = m_clips;
    }
    // Wakes waitFor() before the answer is made, so a test can act while a scripted delay is still
    // running.
    m_changed.notify_all();

    if (scripted) {
        // The delay occupies one of the worker threads but not the lock, so other requests go on.
        std::this_thread::sleep_for(scripted->delay);
        res.status = scripted->status;
        if (!scripted->location.empty()) {
            res.set_header("Location", scripted->location);
        }
        if (!scripted->body.empty()) {
            res.set_content(scripted->body, scripted->contentType);
        }
        return;
    }
    const bool isGet = req.method == "GET";
    if (isGet && req.path == "/api/remote/hello") {
        const Json hello = {
            {"app",             "Sondrelix Station"},
            {"version",         "1.4.0"            },
            {"api",             1                  },
            {"id",              m_identity.id      },
            {"name",            m_identity.name    },
            {"receiver",        "Fake RSP1"        },
            {"receiverPresent", true               },
            {"paired",          false              },
            {"pairing",         true               },
        };
        answerJson(res, 200, hello.dump());
        return;
    }
    if (!isGet && req.path == "/api/remote/pair") {
        // With exceptions off, a malformed body parses to a discarded value, which is not an
        // object, and so gets the 403 below.
        const Json body = Json::parse(req.body, nullptr, false);
        if (body.is_object() && body.value("code", std::string()) == m_identity.code) {
            answerJson(res, 200,
                       Json{
                           {"token", m_identity.token}
            }
                           .dump());
        } else {
            answerJson(res, 403,
                       R"({"error":"That code didn't match. Check the code on the station."})");
        }
        return;
    }
    // Matches paths that begin with /clips/, whatever the file name. The content is a placeholder,
    // not playable sound; offerSceneRecordings() puts real WAV data in front of it with always().
    if (isGet && req.path.rfind("/clips/", 0) == 0) {
        res.status = 200;
        res.set_content("RIFF-fake-clip", "audio/wav");
        return;
    }
    // From here on a valid token is needed, so an unknown path without one gets 401 rather than
    // 404.
    if (!authorised(req)) {
        answerJson(res, 401, R"({"error":"Not paired"})");
        return;
    }
    if (isGet && req.path == "/api/live") {
        answerJson(res, 200, live);
    } else if (isGet && req.path == "/api/alerts") {
        answerJson(res, 200, alerts);
    } else if (isGet && req.path == "/api/history") {
        answerJson(res, 200, history);
    } else if (isGet && req.path == "/api/clips") {
        answerJson(res, 200, clips);
    } else if (!isGet && (req.path == "/api/channel" || req.path == "/api/remote/unpair")) {
        // These calls are acknowledged without changing any state: the same token is still
        // accepted after an unpair.
        answerJson(res, 200, "{}");
    } else if (!isGet && req.path == "/api/remote/tune") {
        const Json body = Json::parse(req.body, nullptr, false);
        if (body.is_object()) {
            std::lock_guard lock(m_mutex);
            // A key that is missing keeps its present value: {"mode":"AM"} changes the mode alone.
            // The lock covers all three fields, so they change together.
            m_tuning.frequency = body.value("freq", m_tuning.frequency);
            m_tuning.mode = body.value("mode", m_tuning.mode);
            m_tuning.bandwidth = body.value("bw", m_tuning.bandwidth);
        }
        answerJson(res, 200, "{}");
    } else if (isGet && req.path == "/api/remote/stream") {
        answerStream(req, res, std::move(plan));
    } else {
        answerJson(res, 404, R"({"error":"Not found"})");
    }
}

namespace {

// Syllables of a voice-like buzz: a falling pitch with its harmonics, about four syllables a
// second, with short pauses between words.
std::string speechLikeWav(double seconds, double pitchHz) {
    constexpr int kRate = 16'000;
    // 4.5 s at 16'000 samples a second gives 72'000 samples, or 144'000 bytes of data.
    const auto samples = static_cast<std::uint32_t>(std::lround(seconds * kRate));
    std::string data;
    data.reserve(samples * 2);
    double phase = 0;
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double syllable = std::fmod(t * 4.0, 1.0);
        // The last 0.2 s of every 1.3 s is silent.
        const bool pause = std::fmod(t, 1.3) > 1.1;
        const double envelope = pause ? 0.0 : std::sin(std::numbers::pi * syllable);
        // Over each 1.3 s the pitch falls from 1.1 to 0.9 times pitchHz, so 140 Hz runs from 154
        // down to 126.
        const double pitch = pitchHz * (1.1 - 0.2 * std::fmod(t, 1.3) / 1.3);
        // The phase is summed step by step because the pitch changes all the time; computing it
        // from t and the current pitch would make the wave jump.
        phase += 2 * std::numbers::pi * pitch / kRate;
        double v = 0;
        for (int h = 1; h <= 5; ++h) {
            v += std::sin(h * phase) / h;
        }
        // The five harmonics can add up to at most 1 + 1/2 + 1/3 + 1/4 + 1/5, about 2.28, so
        // dividing by 2.3 keeps the sample within 9000 either way, well inside 16 bits.
        const auto sample = static_cast<std::int16_t>(std::lround(9000.0 * envelope * v / 2.3));
        data.push_back(static_cast<char>(sample & 0xff));
        data.push_back(static_cast<char>((sample >> 8) & 0xff));
    }
    const auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    const auto le16 = [](std::uint16_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
    };
    // The RIFF size leaves out its own first 8 bytes: 36 bytes of header remain, plus the data,
    // which makes 144'036 for 4.5 s. The format fields say PCM, one channel, the sample rate,
    // bytes per second, 2 bytes per sample and 16 bits.
    return "RIFF" + le32(static_cast<std::uint32_t>(36 + data.size())) + "WAVEfmt " + le32(16)
           + le16(1) + le16(1) + le32(kRate) + le32(kRate * 2) + le16(2) + le16(16) + "data"
           + le32(static_cast<std::uint32_t>(data.size())) + data;
}

struct SceneCall {
    const char* file;
    double duration;
    double pitchHz;
    // Counts back from now to the start of the call, not to its end.
    long long secondsAgo;
    long long freq;
    const char* band;
    const char* mode;
    const char* text;  // empty: not transcribed yet
};

constexpr SceneCall kSceneCalls[] = {
    {"marina-call.wav",     4.5, 140, 240,   156'800'000, "Marine",  "NFM",
     "Marina, this is Blue Heron requesting a berth for tonight."             },
    {"radio-check.wav",     3.0, 210, 1'500, 145'500'000, "2 m",     "NFM",
     "Anyone on frequency for a radio check? Over."                           },
    {"tower-departure.wav", 6.0, 120, 3'000, 118'100'000, "Airband", "AM",  ""},
};

}  // namespace

// Synthesises the sound anew on each call, in the order of kSceneCalls, with the listed duration
// as the length of the WAV.
std::vector<SceneRecording> sceneRecordings() {
    std::vector<SceneRecording> recordings;
    for (const SceneCall& call : kSceneCalls) {
        recordings.push_back(
            {call.file, call.duration, speechLikeWav(call.duration, call.pitchHz)});
    }
    return recordings;
}

// Replaces the clip list and adds a permanent answer for each file. clearScripts() removes those
// answers but not the list, after which the files fall back to the placeholder content.
void offerSceneRecordings(FakeStation& station, long long now) {
    nlohmann::json clips = nlohmann::json::array();
    for (const SceneCall& call : kSceneCalls) {
        clips.push_back({
            {"file",     call.file                   },
            {"start",    now - call.secondsAgo       },
            {"duration", call.duration               },
            {"freq",     call.freq                   },
            {"bandName", call.band                   },
            {"mode",     call.mode                   },
            {"state",    call.text[0] == '\0' ? 0 : 1},
            {"text",     call.text                   },
        });
    }
    station.setClips(nlohmann::json{
        {"count", clips.size()},
        {"clips", clips       }
    }.dump());
    for (const SceneRecording& recording : sceneRecordings()) {
        // The key has to equal the method and path that handle() looks up, and the file name must
        // match the one listed in the clips.
        station.always("GET /clips/" + recording.file, Scripted(200, recording.wav, "audio/wav"));
    }
}

}  // namespace fakestation
