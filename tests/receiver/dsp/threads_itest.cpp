// SPDX-License-Identifier: MIT
// Kernels on several threads at once: each thread makes and uses its own handles. FFT plans are
// created and destroyed concurrently (the planner is not thread-safe by itself), and the Mode S
// parity tables are built by whichever thread comes first. Run under ThreadSanitizer in CI.
#include <array>
#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "msid.h"

namespace {

TEST(Threads, HandlesOnManyThreadsAtOnce) {
    constexpr int kThreads = 6;
    std::array<int, kThreads> failures{};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            int bad = 0;
            // A published extended squitter: parity zero from every thread.
            const uint8_t msg[14] = {0x8D, 0x48, 0x40, 0xD6, 0x20, 0x2C, 0xC3,
                                     0x71, 0xC3, 0x2C, 0xE0, 0x57, 0x60, 0x98};
            msid_modes_t* m = msid_modes_new(nullptr, nullptr);
            bad += msid_modes_crc(msg, 14) != 0;
            for (int round = 0; round < 4; ++round) {
                const unsigned n = 64u << ((t + round) % 6);
                msid_spectrum_t* s = msid_spectrum_new(n);
                if (s == nullptr) {
                    ++bad;
                    continue;
                }
                std::vector<float> iq(2 * n, 0.0f), out(n);
                for (unsigned k = 0; k < n; ++k) {
                    iq[2 * k] = static_cast<float>(std::cos(0.3 * k));
                    iq[2 * k + 1] = static_cast<float>(std::sin(0.3 * k));
                }
                msid_spectrum_process(s, iq.data(), out.data());
                bad += !(out[n / 2] < 0.0f);
                msid_spectrum_free(s);
                msid_demod_t* d = msid_demod_new(2'400'000.0);
                std::vector<float> audio(2048);
                msid_demod_process(d, iq.data(), n, audio.data(), audio.size());
                msid_demod_free(d);
            }
            msid_modes_free(m);
            failures[static_cast<size_t>(t)] = bad;
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[static_cast<size_t>(t)], 0) << t;
    }
}

}  // namespace
