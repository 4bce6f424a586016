// SPDX-License-Identifier: MIT
// The live stream of the fake station: a chunked answer of frames, paced in real time, with the
// faults a real network and a misbehaving station produce.
#include <cstdlib>

#include <httplib.h>

#include "fake_station.h"

namespace fakestation {

namespace {

// Answers one stream request, either with a plain error or with a chunked body that httplib pulls
// by calling a provider again and again. Each provider call does one small step: a scripted write,
// the opening status frame, a fault, or a tick of synthesised frames. What must survive between
// calls lives in a StreamState shared with the lambda, while tuning, the stop flag and the count
// of open streams belong to FakeStation and are touched under m_mutex. Returning false breaks the
// connection off; sink.done() ends the body properly.
constexpr auto kTick = std::chrono::milliseconds(20);

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Per-stream progress. It is held by shared_ptr because the provider is stored as a std::function,
// which must be copyable, and the unique_ptr in here is not.
struct StreamState {
    StreamPlan plan;
    std::unique_ptr<StreamSynth> synth;
    size_t nextWrite = 0;
    bool opened = false;
    bool faulted = false;
    Clock::time_point start;
    double synthTime = 0.0;
    uint64_t audioSamples = 0;
};

}  // namespace

void FakeStation::answerStream(const httplib::Request& req, httplib::Response& res,
                               StreamPlan plan) {
    if (plan.status != 200) {
        res.status = plan.status;
        if (!plan.location.empty()) {
            res.set_header("Location", plan.location);
        }
        if (!plan.errorBody.empty()) {
            res.set_content(plan.errorBody,
                            plan.errorBody.front() == '{' ? "application/json" : "text/plain");
        }
        return;
    }
    // The shared tuning is the starting point and the query overrides single fields. The result is
    // written back, so opening a stream with ?freq= also retunes streams already running.
    Tuning tuning;
    {
        std::lock_guard lock(m_mutex);
        tuning = m_tuning;
    }
    if (req.has_param("freq")) {
        tuning.frequency = std::atof(req.get_param_value("freq").c_str());
    }
    if (req.has_param("mode")) {
        tuning.mode = req.get_param_value("mode");
    }
    if (req.has_param("bw")) {
        tuning.bandwidth = std::atof(req.get_param_value("bw").c_str());
    }
    {
        std::lock_guard lock(m_mutex);
        m_tuning = tuning;
        ++m_openStreams;
    }
    plan.synthOptions.iqKind = req.has_param("iq") ? req.get_param_value("iq") : std::string();
    auto state = std::make_shared<StreamState>();
    // The synthesiser copies its options out of the plan, so it has to be built before the plan is
    // moved away.
    state->synth = std::make_unique<StreamSynth>(plan.synthOptions, tuning);
    state->plan = std::move(plan);

    res.set_chunked_content_provider(
        "application/octet-stream",
        [this, state](size_t, httplib::DataSink& sink) {
            auto stopping = [this] {
                std::lock_guard lock(m_mutex);
                return m_stopping;
            };
            if (stopping()) {
                return false;
            }
            StreamPlan& plan = state->plan;
            // One scripted write per call, so the stop flag is checked between them. The stream
            // clock starts only after the last one, and plan.seconds counts from there.
            if (state->nextWrite < plan.writes.size()) {
                const std::string& chunk = plan.writes[state->nextWrite++];
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                return sink.write(chunk.data(), chunk.size());
            }
            if (!state->opened) {
                state->opened = true;
                state->start = Clock::now();
                if (!plan.startState.empty()) {
                    const std::string first = state->synth->statusFrame(plan.startState);
                    if (!sink.write(first.data(), first.size())) {
                        return false;
                    }
                }
                if (!plan.synth && plan.fault == StreamPlan::Fault::None) {
                    sink.done();
                    return true;
                }
            }
            const double elapsed = seconds(Clock::now() - state->start);
            using Fault = StreamPlan::Fault;
            if (plan.fault == Fault::HugeLength) {
                // 0xFFFFFFFF bytes announced; then filler until someone gives up.
                if (!state->faulted) {
                    // The flag lets the header go out once; later calls send only filler. This
                    // branch comes before the time check, so only a stop or a failed write ends
                    // it.
                    state->faulted = true;
                    const std::string h = header(2, 0xFFFFFFFFu);
                    return sink.write(h.data(), h.size());
                }
                const std::string filler(64 * 1024, '\x5a');
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return sink.write(filler.data(), filler.size());
            }
            if (elapsed >= plan.seconds) {
                if (plan.fault == Fault::TruncateClose) {
                    // The header promises the whole payload but only half the frame follows, then
                    // the connection drops without a final chunk.
                    const std::string whole = state->synth->statusFrame();
                    sink.write(whole.data(), whole.size() / 2);
                    return false;
                }
                if (plan.fault == Fault::CloseAfter) {
                    sink.done();
                    return true;
                }
                if (plan.fault == Fault::Stall) {
                    // Sends nothing but keeps the connection open. The wait is cut into 50 ms
                    // pieces, after which httplib calls the provider again.
                    std::unique_lock lock(m_mutex);
                    m_changed.wait_for(lock, std::chrono::milliseconds(50),
                                       [this] { return m_stopping; });
                    return !m_stopping;
                }
            }
            std::this_thread::sleep_for(kTick);
            {
                std::lock_guard lock(m_mutex);
                state->synth->setTuning(m_tuning);
            }
            // Uses the time really elapsed, not the nominal 20 ms, so late wake-ups do not add up.
            // A tick that took 25 ms yields 1,200 audio samples at 48 kHz.
            const double now = seconds(Clock::now() - state->start);
            const std::string bytes = state->synth->advance(now - state->synthTime);
            state->synthTime = now;
            if (plan.fault == Fault::Slow) {
                for (size_t at = 0; at < bytes.size(); at += 7) {
                    if (!sink.write(bytes.data() + at, std::min<size_t>(7, bytes.size() - at))) {
                        return false;
                    }
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                return true;
            }
            // A zero-length chunk marks the end of a chunked body, so an empty result must not be
            // written.
            if (bytes.empty()) {
                return true;
            }
            if (!sink.write(bytes.data(), bytes.size())) {
                return false;
            }
            logFrames(bytes, state->audioSamples);
            return true;
        },
        [this](bool) {
            // Pairs with the increment above; error answers return before both.
            std::lock_guard lock(m_mutex);
            --m_openStreams;
        });
}

}  // namespace fakestation
