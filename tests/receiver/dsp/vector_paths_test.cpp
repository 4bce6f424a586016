// SPDX-License-Identifier: MIT
// The baseline and AVX2 bodies of the dispatched kernels give the same results on the same input.
// Skipped where the CPU has no AVX2 (there only the baseline runs) or when MSI_FORCE_BASELINE is
// set (the forced-baseline CI pass runs the other kernel tests instead).
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "msi_simd.h"
#include "msid.h"
#include "signals.h"

namespace sig = sondrelix::signals;

namespace {

using Message = std::array<uint8_t, 14>;

bool bothPathsAvailable() {
    const char* forced = std::getenv("MSI_FORCE_BASELINE");
    const bool envForced = forced != nullptr && forced[0] != '\0' && std::strcmp(forced, "0") != 0;
    return msi_core_cpu_supports_avx2() != 0 && !envForced;
}

// Restores dispatch on scope exit, so a failing assertion cannot leave later tests forced.
struct ForcedBaseline {
    explicit ForcedBaseline(bool force) { msi_core_force_baseline(force ? 1 : 0); }
    ~ForcedBaseline() { msi_core_force_baseline(0); }
    ForcedBaseline(const ForcedBaseline&) = delete;
    ForcedBaseline& operator=(const ForcedBaseline&) = delete;
};

struct Delivered {
    std::vector<Message> messages;
    std::vector<float> levels;
    uint64_t preambles = 0;
    uint64_t good = 0;
};

void collect(const uint8_t* msg, void* user, float level) {
    auto* d = static_cast<Delivered*>(user);
    Message m{};
    std::memcpy(m.data(), msg, m.size());
    d->messages.push_back(m);
    d->levels.push_back(level);
}

// Bursts from strong to barely decodable over noise, a few non-finite samples, fed in uneven
// blocks so that candidates land on every vector lane and across call boundaries.
std::vector<float> busyAirspace() {
    const size_t pairs = 6'000'000 / 10;  // 100 ms at 6 MS/s
    std::vector<float> iq(2 * pairs, 0.0f);
    const float amplitudes[] = {0.5f, 0.2f, 0.08f, 0.04f, 0.025f, 0.018f};
    size_t pos = 1000;
    for (int k = 0; pos + 800 < pairs; ++k, pos += 1777 + static_cast<size_t>(k % 7)) {
        const Message m = sig::modesSquitter(0x400000u + static_cast<uint32_t>(k),
                                             {uint8_t(k), 2, 3, 4, 5, 6, 7}, 17);
        sig::addModesBurstIq(iq, pos, m.data(), m.size(), amplitudes[k % 6], 150000.0 * (k % 5),
                             0.3 * k);
    }
    sig::addNoise(iq, 1e-4, 7);
    iq[2 * 250'000] = std::numeric_limits<float>::quiet_NaN();
    iq[2 * 400'001 + 1] = std::numeric_limits<float>::infinity();
    return iq;
}

Delivered runModes(const std::vector<float>& iq, bool forceBaseline) {
    const ForcedBaseline forced(forceBaseline);
    Delivered d;
    msid_modes_t* modes = msid_modes_new(collect, &d);
    const size_t blocks[] = {4093, 16384, 777, 65536, 8};
    size_t at = 0;
    for (size_t k = 0; at < iq.size() / 2; ++k) {
        const size_t n = std::min(blocks[k % 5], iq.size() / 2 - at);
        msid_modes_process_iq(modes, iq.data() + 2 * at, n);
        at += n;
    }
    msid_modes_stats(modes, &d.preambles, &d.good);
    msid_modes_free(modes);
    return d;
}

TEST(VectorPaths, ModesDeliversTheSameMessagesOnBothPaths) {
    if (!bothPathsAvailable()) {
        GTEST_SKIP() << "this CPU has no AVX2 or the baseline is forced: one path only";
    }
    const std::vector<float> iq = busyAirspace();
    const Delivered baseline = runModes(iq, true);
    const Delivered vector = runModes(iq, false);
    // The fixture must exercise the detector: most bursts decoded, some weak ones lost.
    ASSERT_GT(baseline.messages.size(), 150u);
    EXPECT_EQ(vector.preambles, baseline.preambles);
    EXPECT_EQ(vector.good, baseline.good);
    ASSERT_EQ(vector.messages.size(), baseline.messages.size());
    for (size_t k = 0; k < baseline.messages.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(vector.messages[k], baseline.messages[k]);
        // Same operations in the same order without fused multiply-adds: the levels are equal.
        EXPECT_EQ(vector.levels[k], baseline.levels[k]);
    }
}

}  // namespace
