// SPDX-License-Identifier: MIT
#pragma once

// A receiver for scan tests: a producer thread writes synthetic I/Q of a fixed radio scene into a
// sample ring, as seen through whatever frequency the scan last tuned. Retuning waits until the
// producer has switched (as the driver's settle hold does), so every sample written after tune()
// returns belongs to the new frequency. No Qt.
//
// Use the generators through the alias scannertest::sig.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "core/scanner/scan_radio.h"
#include "signals.h"
#include "td_ring.h"

namespace scannertest {

namespace sig = sondrelix::signals;

// One emitter at an absolute frequency; make() builds its source for a hop (offset from the
// tuned centre, at the scan rate).
struct Emitter {
    double frequencyHz;
    std::function<std::unique_ptr<sig::Source>(double offsetHz, double rateHz)> make;
};

class SyntheticRadio : public ScanRadio {
public:
    SyntheticRadio(std::vector<Emitter> scene, double rateHz, double noisePower,
                   std::size_t ringFloats = 1u << 20)
        : m_scene(std::move(scene)),
          m_rate(rateHz),
          m_noise(noisePower),
          m_ring(td_ring_create(ringFloats)) {
        m_producer = std::thread([this] { produce(); });
    }
    ~SyntheticRadio() override {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_quit = true;
        }
        m_cv.notify_all();
        m_producer.join();
        td_ring_destroy(m_ring);
    }

    void tune(std::uint64_t hz) override {
        std::unique_lock<std::mutex> g(m_mutex);
        m_centre = static_cast<double>(hz);
        const std::uint64_t gen = ++m_generation;
        m_cv.notify_all();
        m_cv.wait(g, [&] { return m_acknowledged >= gen || m_quit; });
        m_tunes.fetch_add(1, std::memory_order_relaxed);
    }
    std::size_t available() override { return static_cast<std::size_t>(td_ring_available(m_ring)); }
    std::size_t read(float* dst, std::size_t n) override { return td_ring_read(m_ring, dst, n); }

    int tunes() const { return m_tunes.load(std::memory_order_relaxed); }

private:
    static constexpr std::size_t kBlockPairs = 8192;

    // Each frequency's samples are made once, when it is first tuned (tune() waits for that, as
    // for a settle hold), and then streamed in a loop: a loaded machine cannot starve a hop, and
    // every sweep sees the same signal.
    void produce() {
        std::map<double, std::vector<float>> cache;
        const std::vector<float>* current = nullptr;
        std::size_t position = 0;
        std::uint64_t seen = 0;
        std::mt19937_64 rng(7);
        for (;;) {
            {
                std::unique_lock<std::mutex> g(m_mutex);
                if (m_quit) {
                    return;
                }
                if (m_generation != seen) {
                    seen = m_generation;
                    auto it = cache.find(m_centre);
                    if (it == cache.end()) {
                        it = cache.emplace(m_centre, render(m_centre, rng)).first;
                    }
                    current = &it->second;
                    position = 0;
                    m_acknowledged = seen;
                    m_cv.notify_all();
                }
            }
            if (!current) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            // Only a little ahead of the scan: after a retune the scan throws away whatever the
            // ring holds, so a producer that ran far ahead would start each hop at a place in
            // the loop that depends on the machine's load, and a hop could read across the seam.
            if (td_ring_available(m_ring) >= kAheadFloats) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            const std::size_t n =
                std::min<std::size_t>(2 * kBlockPairs, current->size() - position);
            const std::size_t stored = td_ring_write(m_ring, current->data() + position, n);
            position = (position + stored) % current->size();
            if (stored < n) {
                // Full: the scan has not read yet. (What did not fit is counted as dropped.)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        }
    }

    std::vector<float> render(double centre, std::mt19937_64& rng) const {
        const std::size_t pairs = kCachedBlocks * kBlockPairs;
        std::vector<float> iq(2 * pairs, 0.0f);
        std::vector<float> part(2 * pairs);
        for (const Emitter& e : m_scene) {
            const double offset = e.frequencyHz - centre;
            if (std::abs(offset) < m_rate / 2) {
                e.make(offset, m_rate)->generate(part.data(), pairs);
                for (std::size_t i = 0; i < iq.size(); ++i) {
                    iq[i] += part[i];
                }
            }
        }
        sig::addNoise(iq.data(), pairs, m_noise, rng);
        return iq;
    }

    // Longer than what a hop reads by many times what the producer may be ahead, so that no hop
    // reads across the loop's seam.
    static constexpr std::size_t kCachedBlocks = 48;
    static constexpr std::size_t kAheadFloats = 2 * 2 * kBlockPairs;

    std::vector<Emitter> m_scene;
    double m_rate;
    double m_noise;
    td_ring_t* m_ring;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    double m_centre = 0;
    std::uint64_t m_generation = 0;
    std::uint64_t m_acknowledged = 0;
    bool m_quit = false;
    std::atomic<int> m_tunes{0};
    std::thread m_producer;
};

}  // namespace scannertest
