// SPDX-License-Identifier: MIT
#include "core/signal/rds_decoder.h"

#include <vector>

#include <gtest/gtest.h>

#include "signals.h"

namespace {

namespace sig = sondrelix::signals;

// Two seconds of multiplex carrying a station's PS and RadioText.
std::vector<float> broadcast(const sig::RdsStation& station, double seconds = 2.0) {
    sig::RdsEncoder encoder(station);
    std::vector<uint8_t> bits;
    // One RDS group is 104 bits, so the extra group gives the signal some length to spare before
    // it is cut to the exact duration.
    encoder.fill(bits, static_cast<size_t>(seconds * sig::kRdsBitRate) + 104);
    auto mpx = sig::rdsMultiplex(bits);
    // The min keeps resize from padding a short signal with silence; at the default 2.0 seconds
    // the result is at most 480,000 samples.
    mpx.resize(std::min(mpx.size(), static_cast<size_t>(seconds * 240000.0)));
    return mpx;
}

// The name fills all eight PS characters and keeps its double space when decoded, while the
// RadioText has a run of three spaces and a closing carriage return, which the decoding test
// expects as one space and no terminator.
sig::RdsStation station() {
    sig::RdsStation s;
    s.pi = 0xD3C2;
    s.pty = 31;
    s.tp = false;
    s.ps = "RADIO  1";
    s.rt = "Morning   news\r";
    return s;
}

TEST(RDSDecoder, DecodesStationInformation) {
    RDSDecoder decoder;
    EXPECT_EQ(decoder.current(), RDSInfo());
    const auto mpx = broadcast(station(), 3.0);
    // Blocks of 2,400 samples are 10 ms at 240 kHz, so bits and groups straddle calls and the
    // decoder has to carry its state from one to the next.
    for (size_t at = 0; at < mpx.size(); at += 2400) {
        decoder.process(
            std::span<const float>(mpx).subspan(at, std::min<size_t>(2400, mpx.size() - at)));
    }
    const RDSInfo info = decoder.current();
    EXPECT_EQ(info.pi, 0xD3C2);
    EXPECT_EQ(info.stationName, QStringLiteral("RADIO  1"));
    EXPECT_EQ(info.radioText, QStringLiteral("Morning news"));
    EXPECT_EQ(info.programType, 31);
    EXPECT_EQ(info.programTypeName(), QStringLiteral("Alarm"));
    EXPECT_FALSE(info.trafficProgram);
    // Three seconds at the RDS rate of 1,187.5 bit/s hold about 34 groups, which leaves room for
    // those lost while the decoder locks on.
    EXPECT_GT(info.groups, 10);
    EXPECT_EQ(info.errors, 0);
}

// A reset has two halves: the request empties what current() returns at once, and the next
// process() call clears the decoding state itself.
TEST(RDSDecoder, ResetIsSeenAtOnceAndCarriedOutByTheFeeder) {
    RDSDecoder decoder;
    decoder.process(broadcast(station()));
    ASSERT_TRUE(decoder.current().stationName);

    decoder.requestReset();
    EXPECT_EQ(decoder.current(), RDSInfo()) << "empty before any further block";

    // An empty block still carries out the reset: the kernel's old station is gone.
    decoder.process({});
    EXPECT_EQ(decoder.current(), RDSInfo());

    // Only the PI code and name differ from the first station, so these two are what can show that
    // the new broadcast was decoded.
    sig::RdsStation other = station();
    other.pi = 0x1234;
    other.ps = "OTHER FM";
    decoder.process(broadcast(other));
    EXPECT_EQ(decoder.current().pi, 0x1234);
    EXPECT_EQ(decoder.current().stationName, QStringLiteral("OTHER FM"));
}

TEST(RDSDecoder, NoSubcarrierLeavesEverythingEmpty) {
    RDSDecoder decoder;
    decoder.process(std::vector<float>(240000, 0.0f));
    const RDSInfo info = decoder.current();
    EXPECT_FALSE(info.programType) << "the kernel's -1 means none";
    EXPECT_EQ(info, RDSInfo());
}

TEST(RDSInfo, ProgrammeTypeNames) {
    struct Row {
        std::optional<int> pty;
        std::optional<QString> name;
    };
    // Type 0 has no name here although the table holds "None" for it, and the values just outside
    // 0..31 on either side give no name either.
    const Row rows[] = {
        {std::nullopt, std::nullopt                           },
        {0,            std::nullopt                           },
        {1,            QStringLiteral("News")                 },
        {10,           QStringLiteral("Pop music")            },
        {18,           QStringLiteral("Children's programmes")},
        {31,           QStringLiteral("Alarm")                },
        {32,           std::nullopt                           },
        {-1,           std::nullopt                           },
    };
    for (const Row& row : rows) {
        RDSInfo info;
        info.programType = row.pty;
        // -99 stands in for an absent type in the failure message, as no row uses it.
        EXPECT_EQ(info.programTypeName(), row.name) << row.pty.value_or(-99);
    }
    EXPECT_EQ(RDSDecoder::ptyNames()[0], QStringLiteral("None"));
    EXPECT_EQ(RDSDecoder::ptyNames().size(), 32u);
}

}  // namespace
