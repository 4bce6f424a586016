// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace testsupport {

// Threads that keep every core busy, sweeping a few megabytes each, until destroyed.
class BusyMachine {
public:
    explicit BusyMachine(unsigned threads) {
        for (unsigned k = 0; k < threads; ++k) {
            m_threads.emplace_back([this] {
                // 2^19 doubles of 8 bytes make 4 MiB per thread, so each sweep goes through memory
                // and not just registers.
                std::vector<double> block(std::size_t{1} << 19, 1.0);
                // Relaxed order is enough, as the flag guards no other data.
                while (!m_stop.load(std::memory_order_relaxed)) {
                    for (double& v : block) {
                        v = v * 1.0000001 + 1e-9;
                    }
                }
            });
        }
    }
    ~BusyMachine() {
        // Must come before the joins, which would otherwise never return; a worker sees it only
        // after finishing its current sweep.
        m_stop = true;
        for (std::thread& t : m_threads) {
            t.join();
        }
    }
    BusyMachine(const BusyMachine&) = delete;
    BusyMachine& operator=(const BusyMachine&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

}  // namespace testsupport
