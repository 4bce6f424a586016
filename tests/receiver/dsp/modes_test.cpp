// SPDX-License-Identifier: MIT
// Mode S detector: parity of published squitters, preamble tests, repair rules, formats that are
// counted but not delivered, and delivery exactly once however the stream is cut.
#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "msid.h"
#include "signals.h"

namespace sig = sondrelix::signals;

namespace {

using Message = std::array<uint8_t, 14>;

struct Received {
    std::vector<Message> messages;
    std::vector<float> levels;
};

void collect(const uint8_t* msg, void* user, float level) {
    auto* r = static_cast<Received*>(user);
    Message m{};
    std::memcpy(m.data(), msg, 14);
    r->messages.push_back(m);
    r->levels.push_back(level);
}

struct ModesDeleter {
    void operator()(msid_modes_t* m) const { msid_modes_free(m); }
};
using Modes = std::unique_ptr<msid_modes_t, ModesDeleter>;

// Published extended squitters (DF17) with their real parity.
const char* const kPublished[] = {
    "8D4840D6202CC371C32CE0576098",
    "8D40621D58C382D690C8AC2863A7",
    "8D485020994409940838175B284F",
};

Message published(int k) {
    const std::vector<uint8_t> v = sig::fromHex(kPublished[k]);
    Message m{};
    std::copy(v.begin(), v.end(), m.begin());
    return m;
}

// Magnitudes with one burst at `pos`, then enough silence for the detector to reach it.
std::vector<float> withBurst(const Message& m, size_t pos, float amplitude = 0.5f,
                             size_t length = 4000) {
    std::vector<float> mag(length, 0.0f);
    sig::addModesBurst(mag, pos, m.data(), m.size(), amplitude);
    return mag;
}

Received scan(const std::vector<float>& mag, uint64_t* preambles = nullptr) {
    Received r;
    Modes d(msid_modes_new(collect, &r));
    msid_modes_process_mag(d.get(), mag.data(), mag.size());
    msid_modes_stats(d.get(), preambles, nullptr);
    return r;
}

TEST(ModesParity, PublishedSquittersHaveZeroSyndrome) {
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(kPublished[k]);
        Message m = published(k);
        EXPECT_EQ(msid_modes_crc(m.data(), 14), 0u);
        EXPECT_EQ(sig::modesParity(m.data(), 112),
                  static_cast<uint32_t>(m[11] << 16 | m[12] << 8 | m[13]));
        const Message before = m;
        EXPECT_EQ(msid_modes_check_extended(m.data()), 1);
        EXPECT_EQ(m, before);
        // One wrong parity bit makes the syndrome non-zero.
        m[13] ^= 1;
        EXPECT_NE(msid_modes_crc(m.data(), 14), 0u);
    }
    EXPECT_NE(msid_modes_crc(nullptr, 14), 0u);
    EXPECT_EQ(msid_modes_check_extended(nullptr), 0);
}

TEST(ModesScan, CleanSquitterDeliveredOnceWithPulseLevel) {
    const Message m = published(0);
    uint64_t preambles = 0;
    const Received r = scan(withBurst(m, 1000, 0.37f), &preambles);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0], m);
    EXPECT_FLOAT_EQ(r.levels[0], 0.37f);
    // The sample before the burst also looks like a preamble; nothing after it is tried.
    EXPECT_LE(preambles, 2u);
}

TEST(ModesScan, OneWrongBitRepairedExceptInTheFormatField) {
    const Message good = published(1);
    for (int bit = 0; bit < 112; ++bit) {
        SCOPED_TRACE(bit);
        Message bad = good;
        bad[static_cast<size_t>(bit / 8)] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
        const Received r = scan(withBurst(bad, 800, 0.5f, 2400));
        if (bit < 5) {
            EXPECT_TRUE(r.messages.empty());
        } else {
            ASSERT_EQ(r.messages.size(), 1u);
            EXPECT_EQ(r.messages[0], good);
        }
    }
    // check_extended follows the same rule in place.
    Message bad = good;
    bad[6] ^= 0x10;
    EXPECT_EQ(msid_modes_check_extended(bad.data()), 1);
    EXPECT_EQ(bad, good);
    bad[0] ^= 0x80;
    EXPECT_EQ(msid_modes_check_extended(bad.data()), 0);
}

TEST(ModesScan, TwoWrongBitsAreNotDelivered) {
    Message bad = published(2);
    bad[5] ^= 0x04;
    bad[9] ^= 0x40;
    EXPECT_TRUE(scan(withBurst(bad, 500)).messages.empty());
}

TEST(ModesScan, OtherFormatsAreCountedButNotDelivered) {
    struct Row {
        const char* name;
        int df;
    };
    for (const Row& row : {
             Row{"all-call reply", 11},
             Row{"comm-B reply",   20}
    }) {
        SCOPED_TRACE(row.name);
        const Message m = sig::modesSquitter(0x4840D6, {1, 2, 3, 4, 5, 6, 7}, row.df);
        ASSERT_EQ(msid_modes_crc(m.data(), 14), 0u);
        uint64_t preambles = 0;
        const Received r = scan(withBurst(m, 700), &preambles);
        EXPECT_TRUE(r.messages.empty());
        EXPECT_GE(preambles, 1u);
    }
}

TEST(ModesScan, PreambleDetailsThatMustNotMatter) {
    const Message m = published(0);
    {
        SCOPED_TRACE("energy between the third and fourth pulse");
        std::vector<float> mag = withBurst(m, 900);
        for (size_t k = 24; k < 27; ++k) {
            mag[900 + k] = 0.5f;
        }
        EXPECT_EQ(scan(mag).messages.size(), 1u);
    }
    {
        SCOPED_TRACE("ties slice as 0");
        // Two zero bits get the same energy in both halves; were a tie a 1, two bits would be
        // wrong and nothing would be delivered.
        std::vector<float> mag = withBurst(m, 900);
        int tied = 0;
        for (size_t bit = 20; bit < 112 && tied < 2; ++bit) {
            if (((m[bit / 8] >> (7 - bit % 8)) & 1) == 0) {
                for (size_t s = 0; s < 3; ++s) {
                    mag[900 + 48 + 6 * bit + s] = 0.5f;
                }
                ++tied;
                bit += 10;
            }
        }
        const Received r = scan(mag);
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(r.messages[0], m);
    }
}

TEST(ModesScan, NullCallbackStillCountsAndSkipsOverMessages) {
    Modes d(msid_modes_new(nullptr, nullptr));
    const std::vector<float> mag = withBurst(published(0), 1000);
    msid_modes_process_mag(d.get(), mag.data(), mag.size());
    uint64_t preambles = 0, good = 0;
    msid_modes_stats(d.get(), &preambles, &good);
    EXPECT_EQ(good, 1u);
    EXPECT_GE(preambles, 1u);
    // Null handles and data are ignored; stats of null are zero.
    msid_modes_process_mag(nullptr, mag.data(), mag.size());
    msid_modes_process_mag(d.get(), nullptr, 10);
    msid_modes_process_iq(d.get(), nullptr, 10);
    msid_modes_stats(nullptr, &preambles, &good);
    EXPECT_EQ(preambles, 0u);
    EXPECT_EQ(good, 0u);
    msid_modes_free(nullptr);
}

TEST(ModesStream, ShortFirstCallScansNothingUntilMoreArrives) {
    Received r;
    Modes d(msid_modes_new(collect, &r));
    const std::vector<float> mag = withBurst(published(0), 10, 0.5f, 1500);
    msid_modes_process_mag(d.get(), mag.data(), 722);
    EXPECT_TRUE(r.messages.empty());
    msid_modes_process_mag(d.get(), mag.data() + 722, mag.size() - 722);
    EXPECT_EQ(r.messages.size(), 1u);
}

// A message found near the end of one call stays in the kept tail; the next call must not
// find it (or a one-sample-shifted copy of it) again.
TEST(ModesStream, MessageAtTheEndOfACallIsDeliveredOnlyOnce) {
    const Message m = published(1);
    for (size_t cut : {1443u, 1444u, 1445u, 1500u, 1600u, 2000u}) {
        SCOPED_TRACE(cut);
        // The burst starts 723 samples before the cut: the last start position scanned.
        const size_t pos = 720;
        std::vector<float> mag = withBurst(m, pos, 0.5f, 6000);
        Received r;
        Modes d(msid_modes_new(collect, &r));
        msid_modes_process_mag(d.get(), mag.data(), cut);
        msid_modes_process_mag(d.get(), mag.data() + cut, mag.size() - cut);
        EXPECT_EQ(r.messages.size(), 1u);
    }
}

// A train of generated squitters as I/Q with noise at a comfortable SNR, cut into odd-sized
// blocks: every frame arrives once, in order, exactly as sent.
TEST(ModesStream, TrainOfFramesInNoiseDeliveredCompleteAndOnce) {
    std::vector<Message> sent;
    std::vector<float> iq(2 * 600000, 0.0f);
    std::mt19937 rng(7);
    size_t pos = 3000;
    for (int k = 0; pos + 800 < iq.size() / 2; ++k) {
        std::array<uint8_t, 7> me{};
        for (auto& b : me) {
            b = static_cast<uint8_t>(rng());
        }
        const Message m = sig::modesSquitter(0xA00000u + static_cast<uint32_t>(k), me);
        sent.push_back(m);
        sig::addModesBurstIq(iq, pos, m.data(), m.size(), 0.3f, 150000.0, 0.1 * k);
        pos += 720 + 37 + (rng() % 2000);
    }
    // Noise 20 dB below the pulses' power.
    sig::addNoise(iq, 0.3 * 0.3 / 100.0, 11);

    const size_t sizes[] = {1, 4096, 733, 65536, 17, 1440};
    Received r;
    Modes d(msid_modes_new(collect, &r));
    const size_t pairs = iq.size() / 2;
    for (size_t done = 0, i = 0; done < pairs; ++i) {
        const size_t n = std::min(sizes[i % 6], pairs - done);
        msid_modes_process_iq(d.get(), iq.data() + 2 * done, n);
        done += n;
    }
    ASSERT_EQ(r.messages.size(), sent.size());
    EXPECT_EQ(r.messages, sent);
    uint64_t good = 0;
    msid_modes_stats(d.get(), nullptr, &good);
    EXPECT_EQ(good, sent.size());
}

// The streaming squitter source (for the emulated receiver and the engine's tracker tests)
// against the detector, through a noisy mix, in blocks that cut bursts in two.
TEST(ModesStream, SquitterSourceInAMixIsDecodedOnce) {
    const sig::Clock clock{6'000'000.0};
    std::vector<Message> messages;
    for (uint32_t k = 0; k < 5; ++k) {
        messages.push_back(sig::modesSquitter(0x3C0000u + k, {0x58, 0x1, 0x2, 0x3, 0x4, 0x5, 0x6}));
    }
    sig::MixSource mix(0.0004, 9);
    auto& src = static_cast<sig::ModesSource&>(
        mix.add(std::make_unique<sig::ModesSource>(clock, -200000.0, 0.25f, messages, 0.0021)));
    Received r;
    Modes d(msid_modes_new(collect, &r));
    std::vector<float> iq(2 * 10007);
    for (int b = 0; b < 120; ++b) {  // 0.2 s: about 95 bursts
        mix.generate(iq.data(), 10007);
        msid_modes_process_iq(d.get(), iq.data(), 10007);
    }
    ASSERT_GT(src.sent(), 90u);
    // Everything written in full has been delivered, in order, once (the last may still wait in
    // the detector's kept tail).
    ASSERT_GE(r.messages.size() + 1, src.sent());
    ASSERT_LE(r.messages.size(), src.sent());
    for (size_t k = 0; k < r.messages.size(); ++k) {
        ASSERT_EQ(r.messages[k], messages[k % messages.size()]) << k;
    }
}

}  // namespace
