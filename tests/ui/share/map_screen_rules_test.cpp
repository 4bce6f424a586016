// SPDX-License-Identifier: MIT
// The spectrum map screen's text rules: which bands get a chip, the chip tap, the header line,
// the contributor number and the preview's facts.

#include "ui/share/map_screen_rules.h"

#include <gtest/gtest.h>

#include "core/radio/presets.h"

using namespace MapScreenRules;

namespace {

std::map<QString, BandActivity> bandsWith(std::initializer_list<const char*> ids) {
    std::map<QString, BandActivity> bands;
    for (const char* id : ids) {
        bands[QString::fromUtf8(id)] = BandActivity{QString::fromUtf8(id), {}, {}};
    }
    return bands;
}

}  // namespace

TEST(MapScreenRules, ChipsFollowTheBandPlanAndLeaveOutTheAllBandsEntry) {
    // Log order (alphabetical map keys) differs from the band plan's order; "*" and an id the
    // band plan does not know get no chip.
    const auto ids = chipIds(bandsWith({"*", "sw", "air", "fm", "retired-band"}));
    EXPECT_EQ(ids, (std::vector<QString>{QStringLiteral("fm"), QStringLiteral("air"),
                                         QStringLiteral("sw")}));
    EXPECT_TRUE(chipIds({}).empty());
}

TEST(MapScreenRules, ChipLookFallsBackForUnknownIds) {
    const ChipLook fm = chipLook(QStringLiteral("fm"));
    EXPECT_EQ(fm.title, Presets::byID(QStringLiteral("fm"))->name);
    EXPECT_EQ(fm.symbol, QStringLiteral("radio"));
    const ChipLook unknown = chipLook(QStringLiteral("retired-band"));
    EXPECT_EQ(unknown.title, QStringLiteral("retired-band"));
    EXPECT_EQ(unknown.symbol, QStringLiteral("waveform"));
}

TEST(MapScreenRules, ChipTapFlipsOnlyItsBand) {
    const std::set<QString> start{QStringLiteral("air")};
    EXPECT_EQ(toggled(start, QStringLiteral("fm")),
              (std::set<QString>{QStringLiteral("air"), QStringLiteral("fm")}));
    EXPECT_EQ(toggled(start, QStringLiteral("air")), std::set<QString>{});
    EXPECT_EQ(toggled(toggled(start, QStringLiteral("sw")), QStringLiteral("sw")), start);
}

TEST(MapScreenRules, HeaderShowsTheGridExactlyAsTyped) {
    EXPECT_EQ(headerState(true, QStringLiteral(" jf96FC")), QStringLiteral("Sharing ·  jf96FC"));
    EXPECT_EQ(headerState(false, QStringLiteral("JF96fc")), QStringLiteral("Not sharing"));
}

TEST(MapScreenRules, ContributorShowsItsFirstEightCharacters) {
    EXPECT_EQ(contributorText(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")),
              QStringLiteral("0f8fad5b…"));
    EXPECT_EQ(contributorText(QString()), QStringLiteral("…"));
}

TEST(MapScreenRules, FactsCountChannelsBandsProfilesAndHours) {
    SpectrumSummary summary;
    summary.period = {QStringLiteral("2024-05-07"), QStringLiteral("2024-05-14"), 34'200};
    summary.bands.resize(3);
    summary.channels.resize(2);
    summary.channels[0].transmitters.resize(2);
    summary.channels[1].transmitters.resize(3);
    const Facts f = facts(summary);
    EXPECT_EQ(f, (Facts{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("5"),
                        QStringLiteral("9.5"), QStringLiteral("2024-05-07 to 2024-05-14")}));

    struct Row {
        std::int64_t seconds;
        const char* hours;
    };
    // One decimal below 10 hours, none from 10 up; 9.96 hours is still below 10.
    for (const Row& row : {
             Row{0,      "0.0" },
             Row{44'280, "12"  },
             Row{35'856, "10.0"}
    }) {
        SCOPED_TRACE(row.seconds);
        summary.period.scannedSeconds = row.seconds;
        EXPECT_EQ(facts(summary).hours, QString::fromUtf8(row.hours));
    }
    EXPECT_EQ(facts(SpectrumSummary{}).channels, QStringLiteral("0"));
}

// Six bands swept: the summary holds them and the all-bands entry, and the tile says six, as the
// bar's "Scanning 6 bands" does.
TEST(MapScreenRules, BandsFactLeavesOutTheAllBandsEntry) {
    SpectrumSummary summary;
    for (const char* id : {"*", "air", "fm", "ham2m", "marine", "pmr", "vhfbiz"}) {
        summary.bands.push_back(SpectrumSummary::Band{QString::fromLatin1(id), {}, {}});
    }
    EXPECT_EQ(facts(summary).bands, QStringLiteral("6"));
    summary.bands.erase(summary.bands.begin());
    EXPECT_EQ(facts(summary).bands, QStringLiteral("6"));
}
