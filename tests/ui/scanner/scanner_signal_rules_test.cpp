// SPDX-License-Identifier: MIT
#include "ui/scanner/scanner_signal_rules.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace signalrow;

namespace {

// Checks the strings and bar geometry a scanner row shows, by passing hand-built ActiveSignal
// values to plain functions, with no widget or application running. This helper fills in the
// preset, frequency, mode and bandwidth, and each test then sets the fields it is about, such as
// hits, snrDB or recent. Fields left alone keep ActiveSignal's defaults, and some expectations
// rest on that.
ActiveSignal signal(const char* preset, double hz) {
    ActiveSignal s;
    s.presetID = QString::fromLatin1(preset);
    s.frequency = hz;
    s.mode = DemodMode::nfm;
    s.bandwidth = 12'500;
    return s;
}

}  // namespace

// The preset picks the number of decimals: "fm" gives one, "ham2m" four. A preset ID that matches
// no band must still give a usable row, with four decimals, an empty name and the "waveform"
// symbol.
TEST(SignalRowTexts, FrequencyDecimalsFollowTheBandsStep) {
    EXPECT_EQ(frequencyText(signal("fm", 98'800'000)), QStringLiteral("98.8 MHz"));
    EXPECT_EQ(frequencyText(signal("ham2m", 145'500'000)), QStringLiteral("145.5000 MHz"));
    const ActiveSignal unknown = signal("nosuchband", 145'500'000);
    EXPECT_EQ(frequencyText(unknown), QStringLiteral("145.5000 MHz"));
    EXPECT_EQ(bandName(unknown), QString());
    EXPECT_EQ(bandSymbol(unknown), QStringLiteral("waveform"));
}

// Truncation differs from rounding, which would turn 17.9 into 18, and from flooring, which would
// turn -2.5 into -3. NaN and infinity have no integer value, so they must be caught before the
// conversion.
TEST(SignalRowTexts, NumbersAreCutTowardsZeroAndNaNReadsADash) {
    struct Row {
        const char* name;
        float snr;
        const char* text;
    };
    const Row rows[] = {
        {"17.9 shows as 17", 17.9f,                                   "12\u00D7 \u00B7 17 dB" },
        {"-2.5 shows as -2", -2.5f,                                   "12\u00D7 \u00B7 -2 dB" },
        {"NaN",              std::numeric_limits<float>::quiet_NaN(), "12\u00D7 \u00B7 \u2013"},
        {"infinity",         std::numeric_limits<float>::infinity(),  "12\u00D7 \u00B7 \u2013"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ActiveSignal s = signal("pmr", 446'031'250);
        s.hits = 12;
        s.snrDB = row.snr;
        EXPECT_EQ(countText(s), QString::fromUtf8(row.text));
    }
    // 0.999 is 99.9 percent, cut to 99, so 100 is not shown for a share that falls short of it.
    EXPECT_EQ(percentText(0.999), QStringLiteral("99"));
    EXPECT_EQ(percentText(std::nan("")), QStringLiteral("\u2013"));
}

TEST(SignalRowTexts, TooltipsForVoiceAndDigital) {
    ActiveSignal voice = signal("pmr", 446'031'250);
    voice.modeReason = QStringLiteral("Narrow and steady");
    voice.modeConfidence = 0.999;
    EXPECT_EQ(modeTooltip(voice),
              QStringLiteral("Narrow and steady. Chosen automatically: 99% of what the scanner "
                             "heard agrees."));
    // The recent passes were never filled in for this signal, so this covers the default history,
    // which has to read as 0%.
    EXPECT_EQ(barsTooltip(voice), QStringLiteral("On air in 0% of recent passes"));

    ActiveSignal data = signal("pmr", 446'156'250);
    data.bandwidth = 20'000;
    data.recent = std::vector<bool>(10, true);
    data.isInterference = true;
    // Stops here if the signal does not count as digital, since the tooltip below would then be
    // the voice wording and its failure would mislead.
    ASSERT_TRUE(data.isLikelyDigital());
    EXPECT_TRUE(modeTooltip(data).startsWith(QStringLiteral("Always on and 20 kHz wide")));
    EXPECT_EQ(barsTooltip(data), QStringLiteral("On air in 100% of recent passes"));
}

TEST(SignalRowBars, NewestStandsInTheRightmostSlot) {
    // 5 entries: the five rightmost slots. 45: the last 30, one per slot.
    std::vector<bool> five{true, false, true, true, false};
    // A width of 90 over 30 slots gives 3 per slot. Five entries take slots 25 to 29, so with the
    // 0.5 inset the first bar starts at 75.5 and the last at 87.5. A pass that heard nothing still
    // gets a stub, 0.18 of the height.
    auto bars = presenceBars(five, 90, 18);
    ASSERT_EQ(bars.size(), 5u);
    EXPECT_DOUBLE_EQ(bars.front().rect.left(), 25 * 3 + 0.5);
    EXPECT_DOUBLE_EQ(bars.back().rect.left(), 29 * 3 + 0.5);
    EXPECT_FALSE(bars.back().heard);
    EXPECT_NEAR(bars.back().rect.height(), 0.18 * 18, 1e-9);
    EXPECT_DOUBLE_EQ(bars.front().rect.height(), 18);
    EXPECT_DOUBLE_EQ(bars.front().rect.width(), 2);

    std::vector<bool> many(45, false);
    // 45 entries less the 30 that fit leaves index 15 as the first one drawn.
    many[15] = true;  // the oldest of the last 30
    bars = presenceBars(many, 90, 18);
    ASSERT_EQ(bars.size(), 30u);
    EXPECT_TRUE(bars.front().heard);
    EXPECT_DOUBLE_EQ(bars.front().rect.left(), 0.5);

    EXPECT_TRUE(presenceBars({}, 90, 18).empty());
    // 20 over 30 slots is about 0.67 per slot, below the limit of 1.
    EXPECT_TRUE(presenceBars(five, 20, 18).empty()) << "slots under 1 pt draw nothing";
}
