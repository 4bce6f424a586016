// SPDX-License-Identifier: MIT
// RDS decoder: group assembly rules on generated multiplex, error correction, text conversion,
// and the whole path from a generated FM broadcast through the demodulator.
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "msid.h"
#include "signals.h"

namespace sig = sondrelix::signals;

namespace {

struct RdsDeleter {
    void operator()(msid_rds_t* r) const { msid_rds_free(r); }
};
using Rds = std::unique_ptr<msid_rds_t, RdsDeleter>;
struct DemodDeleter {
    void operator()(msid_demod_t* d) const { msid_demod_free(d); }
};
using Demod = std::unique_ptr<msid_demod_t, DemodDeleter>;

msid_rds_info_t infoOf(const msid_rds_t* r) {
    msid_rds_info_t info;
    msid_rds_info(r, &info);
    return info;
}

// A group that carries nothing the decoder assembles (type 1A), to let it synchronise first.
sig::RdsGroup filler(const sig::RdsStation& s) {
    sig::RdsGroup g = sig::rdsGroup0A(s, 0);
    g.blocks[1] = static_cast<uint16_t>((1 << 12) | (s.tp ? 0x400 : 0) | (s.pty << 5));
    g.blocks[3] = 0;
    return g;
}

// Feeds a bit stream as multiplex; `marks` are group counts after which a snapshot is taken.
std::vector<msid_rds_info_t> run(msid_rds_t* r, const std::vector<uint8_t>& bits,
                                 const std::vector<size_t>& marks_in_groups) {
    const std::vector<float> mpx = sig::rdsMultiplex(bits);
    std::vector<msid_rds_info_t> snaps;
    size_t done = 0;
    for (size_t groups : marks_in_groups) {
        // Three bit periods past the group's end: the decoder has decided its last bit.
        const auto upto = std::min(
            mpx.size(), static_cast<size_t>((groups * 104 + 3) / sig::kRdsBitRate * 240000.0));
        msid_rds_process(r, mpx.data() + done, upto - done);
        done = upto;
        snaps.push_back(infoOf(r));
    }
    msid_rds_process(r, mpx.data() + done, mpx.size() - done);
    snaps.push_back(infoOf(r));
    return snaps;
}

TEST(RdsTables, CheckwordAgreesWithAnIndependentEncoderAndPtyNames) {
    for (int data = 0; data < 65536; ++data) {
        ASSERT_EQ(msid_rds_checkword(data), sig::rdsCheckword(static_cast<uint16_t>(data))) << data;
    }
    EXPECT_STREQ(msid_rds_pty_name(0), "None");
    EXPECT_STREQ(msid_rds_pty_name(10), "Pop music");
    EXPECT_STREQ(msid_rds_pty_name(18), "Children's programmes");
    EXPECT_STREQ(msid_rds_pty_name(31), "Alarm");
    EXPECT_EQ(msid_rds_pty_name(32), nullptr);
}

TEST(RdsNull, NullAndEmptyCallsAreIgnored) {
    msid_rds_free(nullptr);
    msid_rds_reset(nullptr);
    float x = 0.0f;
    msid_rds_process(nullptr, &x, 1);
    msid_rds_info_t info;
    std::memset(&info, 0x55, sizeof info);
    msid_rds_info(nullptr, &info);
    EXPECT_EQ(info.pty, -1);
    EXPECT_EQ(info.pi_valid, 0);
    EXPECT_EQ(info.groups, 0u);
    Rds r(msid_rds_new());
    msid_rds_process(r.get(), nullptr, 10);
    msid_rds_process(r.get(), &x, 0);
    msid_rds_info(r.get(), nullptr);
}

TEST(RdsSnapshot, MultiplexWithoutSubcarrierLeavesItEmpty) {
    Rds r(msid_rds_new());
    // Pilot and mono audio only, plus noise.
    std::vector<float> mpx(240000);
    for (size_t k = 0; k < mpx.size(); ++k) {
        const double t = static_cast<double>(k) / 240000.0;
        mpx[k] = static_cast<float>(0.056 * std::sin(2 * std::numbers::pi * 19000 * t)
                                    + 0.4 * std::sin(2 * std::numbers::pi * 1000 * t));
    }
    msid_rds_process(r.get(), mpx.data(), mpx.size());
    const msid_rds_info_t info = infoOf(r.get());
    EXPECT_EQ(info.pi_valid, 0);
    EXPECT_EQ(info.pty, -1);
    EXPECT_EQ(info.groups, 0u);
    EXPECT_EQ(info.ps_valid, 0);
}

TEST(RdsPs, SegmentsCountOnlyWhenReceivedTwiceAlike) {
    sig::RdsStation st;
    st.pi = 0xD3C2;
    st.pty = 5;
    st.tp = false;
    st.ps = "RADIO 7 ";
    std::vector<uint8_t> bits;
    for (int k = 0; k < 4; ++k) {
        sig::appendGroupBits(filler(st), bits);
    }
    for (int s = 0; s < 4; ++s) {
        sig::appendGroupBits(sig::rdsGroup0A(st, s), bits);
    }
    const size_t once = 8;
    for (int s = 0; s < 4; ++s) {
        sig::appendGroupBits(sig::rdsGroup0A(st, s), bits);
    }
    sig::appendGroupBits(filler(st), bits);
    Rds r(msid_rds_new());
    const auto snaps = run(r.get(), bits, {once});
    EXPECT_EQ(snaps[0].ps_valid, 0);
    EXPECT_TRUE(snaps[0].pi_valid);
    const msid_rds_info_t& last = snaps.back();
    EXPECT_EQ(last.ps_valid, 1);
    EXPECT_STREQ(last.ps, "RADIO 7");
    EXPECT_EQ(last.pi, 0xD3C2);
    EXPECT_EQ(last.pty, 5);
    EXPECT_EQ(last.tp, 0);
    EXPECT_GE(last.groups, 10u);
    EXPECT_EQ(last.block_errors, 0u);
}

TEST(RdsPs, AccentedCharactersBecomeUtf8) {
    sig::RdsStation st;
    st.ps = std::string(
                "\x82"
                "A  CAF")
            + "\x82";
    std::vector<uint8_t> bits;
    for (int k = 0; k < 4; ++k) {
        sig::appendGroupBits(filler(st), bits);
    }
    for (int rep = 0; rep < 2; ++rep) {
        for (int s = 0; s < 4; ++s) {
            sig::appendGroupBits(sig::rdsGroup0A(st, s), bits);
        }
    }
    sig::appendGroupBits(filler(st), bits);
    Rds r(msid_rds_new());
    const auto snaps = run(r.get(), bits, {});
    // Inner spaces of a PS are kept; only the RadioText collapses them.
    EXPECT_STREQ(snaps.back().ps,
                 "\xC3\xA9"
                 "A  CAF\xC3\xA9");
}

TEST(RdsRadioText, CarriageReturnEndsTextAndAbFlipClearsAssembly) {
    sig::RdsStation st;
    st.rt = "HI\r ";
    std::vector<uint8_t> bits;
    for (int k = 0; k < 4; ++k) {
        sig::appendGroupBits(filler(st), bits);
    }
    sig::appendGroupBits(sig::rdsGroup2A(st, 0), bits);
    const size_t once = 5;
    sig::appendGroupBits(sig::rdsGroup2A(st, 0), bits);
    const size_t twice = 6;
    // A new text with the flag flipped: its first segment once is not enough, and the old text
    // stays in the snapshot until the new one is complete.
    sig::RdsStation next = st;
    next.abFlag = true;
    next.rt = "NEWS  AT   NINE";  // 15 characters, then the carriage return
    for (int s = 0; s < 4; ++s) {
        sig::appendGroupBits(sig::rdsGroup2A(next, s), bits);
    }
    const size_t flipped = 10;
    for (int s = 0; s < 4; ++s) {
        sig::appendGroupBits(sig::rdsGroup2A(next, s), bits);
    }
    sig::appendGroupBits(filler(st), bits);
    Rds r(msid_rds_new());
    const auto snaps = run(r.get(), bits, {once, twice, flipped});
    EXPECT_EQ(snaps[0].rt_valid, 0);
    EXPECT_EQ(snaps[1].rt_valid, 1);
    EXPECT_STREQ(snaps[1].rt, "HI");
    EXPECT_STREQ(snaps[2].rt, "HI");
    EXPECT_STREQ(snaps[3].rt, "NEWS AT NINE");
}

// Version B groups (RadioText 2B, basic tuning 0B) whose block A is damaged beyond repair: the
// PI must come from C', and the text still assembles.
TEST(RdsVersionB, TextAndPiFromCPrimeWithoutBlockA) {
    for (bool ps : {false, true}) {
        SCOPED_TRACE(ps ? "0B" : "2B");
        sig::RdsStation st;
        st.pi = 0x1234;
        st.rt = "OK";
        st.ps = "VERSIONB";
        std::vector<uint8_t> bits;
        auto damaged = [&](const sig::RdsGroup& g) {
            std::vector<uint8_t> gb;
            sig::appendGroupBits(g, gb);
            gb[2] ^= 1;
            gb[9] ^= 1;
            gb[17] ^= 1;
            bits.insert(bits.end(), gb.begin(), gb.end());
        };
        sig::RdsStation other = st;
        other.pi = 0x9999;  // the fillers carry another PI so only C' can confirm 0x1234
        for (int k = 0; k < 4; ++k) {
            sig::appendGroupBits(filler(other), bits);
        }
        for (int rep = 0; rep < 3; ++rep) {
            for (int seg = 0; seg < (ps ? 4 : 2); ++seg) {
                damaged(ps ? sig::rdsGroup0B(st, seg) : sig::rdsGroup2B(st, seg));
            }
        }
        sig::appendGroupBits(filler(other), bits);
        Rds r(msid_rds_new());
        const msid_rds_info_t last = run(r.get(), bits, {}).back();
        if (ps) {
            EXPECT_EQ(last.ps_valid, 1);
            EXPECT_STREQ(last.ps, "VERSIONB");
        } else {
            EXPECT_EQ(last.rt_valid, 1);
            EXPECT_STREQ(last.rt, "OK");
        }
        EXPECT_EQ(last.pi, 0x1234);
        EXPECT_GE(last.block_errors, 6u);
    }
}

TEST(RdsBlocks, TwoAdjacentWrongBitsAreRepairedTwoApartAreNot) {
    struct Row {
        const char* name;
        int first, second;
        bool repaired;
    };
    const Row rows[] = {
        {"one bit",           5,  -1, true },
        {"two adjacent bits", 11, 12, true },
        {"two bits apart",    3,  9,  false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sig::RdsStation st;
        st.ps = "ABCDEFGH";
        std::vector<uint8_t> bits;
        for (int k = 0; k < 4; ++k) {
            sig::appendGroupBits(filler(st), bits);
        }
        for (int rep = 0; rep < 2; ++rep) {
            for (int s = 0; s < 4; ++s) {
                std::vector<uint8_t> gb;
                sig::appendGroupBits(sig::rdsGroup0A(st, s), gb);
                if (rep == 1 && s == 2) {
                    // Damage block D (bits 78..103) of the second copy of segment 2.
                    gb[78 + static_cast<size_t>(row.first)] ^= 1;
                    if (row.second >= 0) {
                        gb[78 + static_cast<size_t>(row.second)] ^= 1;
                    }
                }
                bits.insert(bits.end(), gb.begin(), gb.end());
            }
        }
        sig::appendGroupBits(filler(st), bits);
        Rds r(msid_rds_new());
        const msid_rds_info_t info = run(r.get(), bits, {}).back();
        EXPECT_EQ(info.block_errors, row.repaired ? 0u : 1u);
        EXPECT_EQ(info.ps_valid, row.repaired ? 1 : 0);
    }
}

// The whole road: a stereo broadcast with RDS, generated at 2.4 MS/s 300 kHz off the tuned
// centre, demodulated in wide FM; the multiplex goes to the RDS decoder in odd-sized pieces.
TEST(RdsPath, BroadcastThroughTheDemodulatorDecodesStation) {
    const double rate = 2'400'000.0;
    const double offset = 300000.0;
    sig::WfmProgram program;
    program.left = sig::tone(1000.0, 0.5);
    program.right = sig::tone(400.0, 0.5);
    program.rds = true;
    program.station.pi = 0xF201;
    program.station.pty = 24;
    program.station.tp = true;
    program.station.ps = "JAZZ FM ";
    program.station.rt = "Now: Blue\r";
    sig::WfmSource src(sig::Clock{rate}, offset, 0.5, program);

    Demod d(msid_demod_new(rate));
    msid_demod_set_offset(d.get(), offset);
    Rds one(msid_rds_new());
    Rds split(msid_rds_new());
    std::vector<float> audio(8192);
    const size_t block = 48000;  // 20 ms
    std::vector<float> iq(2 * block);
    msid_rds_info_t info{};
    bool switched = false;
    size_t piece = 0;
    for (int b = 0; b < 200; ++b) {  // 4 s
        src.generate(iq.data(), block);
        msid_demod_process(d.get(), iq.data(), block, audio.data(), audio.size());
        size_t count = 0;
        const float* mpx = msid_demod_mpx(d.get(), &count);
        msid_rds_process(one.get(), mpx, count);
        // The same multiplex in pieces of 1, 37 and 1001 samples.
        for (size_t k = 0; k < count;) {
            const size_t sizes[] = {1, 37, 1001};
            const size_t n = std::min(sizes[piece++ % 3], count - k);
            msid_rds_process(split.get(), mpx + k, n);
            k += n;
        }
        info = infoOf(one.get());
        // The encoder sends PS segments 0..3, two RadioText groups, then PS 0..3 again: before
        // the end of the tenth group no segment can have come twice.
        const double t = (b + 1) * 0.02;
        if (t < 10 * 104 / sig::kRdsBitRate) {
            ASSERT_EQ(info.ps_valid, 0) << t;
        } else if (t > 1.5 && !info.ps_valid) {
            ADD_FAILURE() << "no PS after " << t << " s";
        }
        if (!switched && info.rt_valid) {
            // A new RadioText with the A/B flag flipped replaces the old one.
            src.encoder().station().rt = "Next: Jazz\r";
            src.encoder().station().abFlag = true;
            switched = true;
        }
    }
    EXPECT_TRUE(switched);
    EXPECT_EQ(info.pi_valid, 1);
    EXPECT_EQ(info.pi, 0xF201);
    EXPECT_EQ(info.ps_valid, 1);
    EXPECT_STREQ(info.ps, "JAZZ FM");
    EXPECT_EQ(info.rt_valid, 1);
    EXPECT_STREQ(info.rt, "Next: Jazz");
    EXPECT_EQ(info.pty, 24);
    EXPECT_EQ(info.tp, 1);
    EXPECT_EQ(info.block_errors, 0u);
    const msid_rds_info_t other = infoOf(split.get());
    EXPECT_EQ(other.groups, info.groups);
    EXPECT_STREQ(other.ps, info.ps);
    EXPECT_STREQ(other.rt, info.rt);
}

}  // namespace
