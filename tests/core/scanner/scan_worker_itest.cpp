// SPDX-License-Identifier: MIT
// The scan thread's life cycle without Qt: built in the ThreadSanitizer configuration too, so
// start, stop, the hand-over of each hop's frames and the receiver's producer thread are checked
// for races.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <pthread.h>

#include "core/scanner/scan_worker.h"
#include "td_ring.h"

namespace {

constexpr int kFft = 256;
constexpr int kAverages = 4;

// A receiver streaming constant samples into a ring from its own thread (after `startAfter`);
// tune() only counts, and notes whether the stream had delivered anything by the first one.
class RingRadio : public ScanRadio {
public:
    explicit RingRadio(bool streaming,
                       std::chrono::milliseconds startAfter = std::chrono::milliseconds(0))
        : m_ring(td_ring_create(1 << 14)), m_streaming(streaming) {
        m_producer = std::thread([this, startAfter] {
            std::this_thread::sleep_for(startAfter);
            std::vector<float> block(2 * kFft, 0.25f);
            while (!m_quit.load(std::memory_order_acquire)) {
                if (m_streaming) {
                    td_ring_write(m_ring, block.data(), block.size());
                    m_written.fetch_add(block.size(), std::memory_order_relaxed);
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    ~RingRadio() override {
        m_quit.store(true, std::memory_order_release);
        m_producer.join();
        td_ring_destroy(m_ring);
    }
    void tune(std::uint64_t hz) override {
        if (m_tunes.fetch_add(1, std::memory_order_relaxed) == 0) {
            m_writtenAtFirstTune.store(m_written.load(std::memory_order_relaxed));
        }
        m_last.store(hz, std::memory_order_relaxed);
    }
    std::size_t available() override { return static_cast<std::size_t>(td_ring_available(m_ring)); }
    std::size_t read(float* dst, std::size_t n) override { return td_ring_read(m_ring, dst, n); }

    std::atomic<int> m_tunes{0};
    std::atomic<std::uint64_t> m_last{0};
    std::atomic<std::size_t> m_written{0};  // floats streamed so far
    std::atomic<std::size_t> m_writtenAtFirstTune{0};

private:
    td_ring_t* m_ring;
    const bool m_streaming;
    std::atomic<bool> m_quit{false};
    std::thread m_producer;
};

// Counts what the scan thread does; the owner reads the counts after stop().
class CountingClient : public ScanWorker::Client {
public:
    std::vector<double> beginSweep() override {
        std::lock_guard<std::mutex> g(planLock);  // the owner may change the plan meanwhile
        ++sweepsBegun;
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        threadName = name;
        return plan;
    }
    void hopTuned(double) override { ++hops; }
    void analyseHop(const float* iq, unsigned frames, double centre) override {
        ++analysed;
        framesSeen += frames;
        lastSample = iq[2 * kFft * frames - 1];
        std::lock_guard<std::mutex> g(hopLock);
        analysedHops.insert(centre);
    }
    void hopUnobserved(double centre) override {
        ++unobserved;
        std::lock_guard<std::mutex> g(hopLock);
        unobservedHops.insert(centre);
    }
    void finishSweep() override { ++sweepsFinished; }

    std::mutex planLock;
    std::vector<double> plan{100e6, 110e6, 120e6};
    std::atomic<int> sweepsBegun{0}, hops{0}, analysed{0}, unobserved{0}, sweepsFinished{0};
    unsigned framesSeen = 0;
    float lastSample = 0;
    std::string threadName;
    std::mutex hopLock;
    std::set<double> analysedHops, unobservedHops;
};

// A streaming receiver that reports a disturbance (as the driver does for a retune that could not
// wait for the delivery under way) whenever it is tuned to `disturbedHz`.
class DisturbedRadio : public RingRadio {
public:
    DisturbedRadio(bool streaming, std::uint64_t disturbedHz)
        : RingRadio(streaming), m_disturbedHz(disturbedHz) {}
    void tune(std::uint64_t hz) override {
        RingRadio::tune(hz);
        if (hz == m_disturbedHz) {
            m_disturbances.fetch_add(1, std::memory_order_relaxed);
        }
    }
    std::uint64_t disturbances() override { return m_disturbances.load(std::memory_order_relaxed); }

private:
    const std::uint64_t m_disturbedHz;
    std::atomic<std::uint64_t> m_disturbances{0};
};

// A receiver whose settle hold ends early while its stream is young, as on a busy machine: after
// a retune within its first `youngFloats`, once the scan thread has drained the ring (found it
// empty), it delivers `settlingFloats` of the tuner's settling (value 9) before the steady samples
// (0.25).
class LateSettlingRadio : public ScanRadio {
public:
    LateSettlingRadio(std::size_t settlingFloats, std::size_t youngFloats)
        : m_ring(td_ring_create(1 << 16)), m_settling(settlingFloats), m_young(youngFloats) {
        m_producer = std::thread([this] {
            const std::vector<float> steady(2 * kFft, 0.25f);
            const std::vector<float> settling(m_settling, 9.0f);
            std::uint64_t served = 0;
            std::size_t streamed = 0;
            while (!m_quit.load(std::memory_order_acquire)) {
                const std::uint64_t tuned = m_tuned.load(std::memory_order_acquire);
                if (tuned != served) {
                    if (m_drained.load(std::memory_order_acquire) != tuned) {
                        std::this_thread::sleep_for(std::chrono::microseconds(50));
                        continue;
                    }
                    served = tuned;
                    if (streamed < m_young) {
                        td_ring_write(m_ring, settling.data(), settling.size());
                        streamed += settling.size();
                    }
                }
                if (td_ring_available(m_ring) < 8 * steady.size()) {
                    td_ring_write(m_ring, steady.data(), steady.size());
                    streamed += steady.size();
                }
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
    }
    ~LateSettlingRadio() override {
        m_quit.store(true, std::memory_order_release);
        m_producer.join();
        td_ring_destroy(m_ring);
    }
    void tune(std::uint64_t) override { m_tuned.fetch_add(1, std::memory_order_acq_rel); }
    // The scan thread's drain ends when it finds the ring empty.
    std::size_t available() override {
        const auto n = static_cast<std::size_t>(td_ring_available(m_ring));
        if (n == 0) {
            m_drained.store(m_tuned.load(std::memory_order_acquire), std::memory_order_release);
        }
        return n;
    }
    std::size_t read(float* dst, std::size_t n) override { return td_ring_read(m_ring, dst, n); }

private:
    td_ring_t* m_ring;
    const std::size_t m_settling;
    const std::size_t m_young;
    std::atomic<std::uint64_t> m_tuned{0};
    std::atomic<std::uint64_t> m_drained{0};
    std::atomic<bool> m_quit{false};
    std::thread m_producer;
};

// Keeps the largest sample of every analysed hop.
class PeakClient : public ScanWorker::Client {
public:
    std::vector<double> beginSweep() override { return {100e6, 110e6}; }
    void hopTuned(double) override {}
    void analyseHop(const float* iq, unsigned frames, double) override {
        std::lock_guard<std::mutex> g(lock);
        for (std::size_t k = 0; k < 2 * static_cast<std::size_t>(kFft) * frames; ++k) {
            peak = std::max(peak, iq[k]);
        }
        ++analysed;
    }
    void hopUnobserved(double) override {}
    void finishSweep() override {}

    std::mutex lock;
    float peak = 0;
    int analysed = 0;
};

}  // namespace

// The warm-up before the first retune keeps the young stream's settling out of the frames.
TEST(ScanWorker, TheWarmUpSkipsTheYoungStream) {
    constexpr std::size_t kSettling = 3 * kFft;    // a frame and a half
    constexpr std::size_t kYoung = 40 * 2 * kFft;  // forty frames
    struct Row {
        const char* name;
        std::size_t warmUp;
        float peak;
    };
    const Row rows[] = {
        {"no_warm_up",      0,          9.0f },
        {"warm_up_as_long", kYoung,     0.25f},
        {"warm_up_longer",  2 * kYoung, 0.25f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto radio = std::make_shared<LateSettlingRadio>(kSettling, kYoung);
        PeakClient client;
        ScanWorker worker(client, kFft, kAverages, row.warmUp);
        worker.setRadio(radio);
        ASSERT_TRUE(worker.start());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            {
                std::lock_guard<std::mutex> g(client.lock);
                if (client.analysed >= 6) {
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        worker.stop();
        EXPECT_GE(client.analysed, 6);
        EXPECT_EQ(client.peak, row.peak);
    }
}

TEST(ScanWorker, StartStopCyclesAreClean) {
    auto radio = std::make_shared<RingRadio>(true);
    CountingClient client;
    ScanWorker worker(client, kFft, kAverages);
    worker.setRadio(radio);
    for (int cycle = 0; cycle < 40; ++cycle) {
        ASSERT_TRUE(worker.start());
        EXPECT_TRUE(worker.start());  // already running: nothing new
        if (cycle % 4 == 0) {
            std::lock_guard<std::mutex> g(client.planLock);
            client.plan.push_back(130e6 + cycle);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300 * (cycle % 5)));
        worker.stop();
        EXPECT_FALSE(worker.isRunning());
    }
    worker.stop();  // without a thread: only clears the flag
    // One longer run, so that whole hops get analysed even on a slow (sanitised) build.
    ASSERT_TRUE(worker.start());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (client.sweepsFinished.load() < 2 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.stop();
    EXPECT_GT(client.sweepsBegun, 0);
    EXPECT_GT(client.analysed, 0);
    EXPECT_LE(client.framesSeen, static_cast<unsigned>(client.analysed.load() * kAverages));
    EXPECT_FLOAT_EQ(client.lastSample, 0.25f);
    EXPECT_EQ(client.threadName, "Scanner");
    EXPECT_GE(client.sweepsFinished.load(), 2);
    EXPECT_EQ(radio->m_tunes.load(), client.hops.load());
}

TEST(ScanWorker, StopWhileWaitingForSamplesReturnsAndAbandonsTheSweep) {
    auto radio = std::make_shared<RingRadio>(false);  // never delivers
    CountingClient client;
    ScanWorker worker(client, kFft, kAverages);
    worker.setRadio(radio);
    ASSERT_TRUE(worker.start());
    while (radio->m_tunes.load() < 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.stop();
    EXPECT_EQ(client.sweepsFinished, 0);
    EXPECT_EQ(client.analysed, 0);
}

// The driver's settle hold dates each block by the transfers that came before a retune: the first
// retune waits until the stream has delivered one hop's frames, and a dead stream only delays it.
TEST(ScanWorker, TheFirstRetuneWaitsForTheStream) {
    struct Row {
        const char* name;
        bool streaming;
        std::size_t writtenAtFirstTune;  // at least
    };
    const Row rows[] = {
        {"stream_starting_late", true,  2 * kFft * kAverages},
        {"dead_stream",          false, 0                   },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto radio = std::make_shared<RingRadio>(row.streaming, std::chrono::milliseconds(60));
        CountingClient client;
        ScanWorker worker(client, kFft, kAverages);
        worker.setRadio(radio);
        ASSERT_TRUE(worker.start());
        while (radio->m_tunes.load() < 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        worker.stop();
        EXPECT_GE(radio->m_writtenAtFirstTune.load(), row.writtenAtFirstTune);
    }
}

// A hop the receiver cannot vouch for, or that got no samples, is not analysed: the client hears
// that it observed nothing, and the sweep still ends.
TEST(ScanWorker, DisturbedAndEmptyHopsAreReportedUnobserved) {
    struct Row {
        const char* name;
        bool streaming;
        std::set<double> analysed;
        std::set<double> unobserved;
    };
    const Row rows[] = {
        {"disturbed_at_110_MHz", true,  {100e6, 120e6}, {110e6}              },
        {"no_samples",           false, {},             {100e6, 110e6, 120e6}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto radio = std::make_shared<DisturbedRadio>(row.streaming, 110'000'000);
        CountingClient client;
        ScanWorker worker(client, kFft, kAverages);
        worker.setRadio(radio);
        ASSERT_TRUE(worker.start());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (client.sweepsFinished.load() < 2 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        worker.stop();
        ASSERT_GE(client.sweepsFinished.load(), 2);
        std::lock_guard<std::mutex> g(client.hopLock);
        EXPECT_EQ(client.analysedHops, row.analysed);
        EXPECT_EQ(client.unobservedHops, row.unobserved);
    }
}

TEST(ScanWorker, NoRadioNoThread) {
    CountingClient client;
    ScanWorker worker(client, kFft, kAverages);
    EXPECT_FALSE(worker.start());
    EXPECT_FALSE(worker.isRunning());
    worker.stop();
}
