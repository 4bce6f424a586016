// SPDX-License-Identifier: MIT
#include "ui/scanner/scanner_rules.h"

#include <gtest/gtest.h>

using namespace scanrules;

namespace {

// Checks the scanner's display rules on hand-built values, with no engine or widget involved:
// which signals are listed and in what order, the subtitle text, the band map rows, the band chips
// and the slider scale. The list and band map rules answer with indices into the vector they were
// given, so expected results depend on the order in which each test builds its signals. Signals
// are told apart by frequency, which is why no two in one test share one.
ActiveSignal make(double hz, int hits, float snr, double lastSeen, bool interference = false,
                  double bandwidth = 12'500) {
    ActiveSignal s;
    s.frequency = hz;
    s.presetID = QStringLiteral("pmr");
    s.hits = hits;
    s.snrDB = snr;
    s.lastSeen = fromUnixSeconds(lastSeen);
    s.isInterference = interference;
    s.bandwidth = bandwidth;
    return s;
}

// Turns the row indices into frequencies, in row order, so a failed comparison prints which
// signals were listed. The rows must index the same vector that was passed to the rule.
std::vector<double> frequencies(const std::vector<ActiveSignal>& all,
                                const std::vector<size_t>& rows) {
    std::vector<double> out;
    for (size_t i : rows) {
        out.push_back(all[i].frequency);
    }
    return out;
}

}  // namespace

TEST(ScannerList, FilterWithAndWithoutCarriers) {
    const std::vector<ActiveSignal> all{
        make(1, 1, 20, 0),               // confirmed on one sweep by its SNR
        make(2, 2, 5, 0, true),          // a carrier heard twice
        make(3, 3, 9, 0),                // confirmed
        make(4, 5, 30, 0, false, 2000),  // too narrow to be confirmed, heard often
    };
    EXPECT_EQ(frequencies(all, listedSignals(all, Sort::frequency, false)),
              (std::vector<double>{1, 3}));
    // Showing carriers does more than add signal 2: the narrow but often heard signal 4 appears
    // too, and signal 1, with its single hit, drops out.
    EXPECT_EQ(frequencies(all, listedSignals(all, Sort::frequency, true)),
              (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(countedSignals(all), 2) << "the count ignores the checkbox";
}

TEST(ScannerList, SortsKeepTiesInPublishedOrder) {
    const std::vector<ActiveSignal> all{make(30, 4, 10, 100), make(10, 9, 25, 90),
                                        make(20, 4, 25, 110), make(40, 9, 5, 90)};
    struct Row {
        Sort sort;
        std::vector<double> order;
    };
    const Row rows[] = {
        {Sort::recent,    {20, 30, 10, 40}},
        {Sort::busiest,   {10, 40, 30, 20}},
        {Sort::strongest, {10, 20, 30, 40}},
        {Sort::frequency, {10, 20, 30, 40}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(title(row.sort).toStdString());
        EXPECT_EQ(frequencies(all, listedSignals(all, row.sort, false)), row.order);
    }
}

TEST(ScannerSubtitle, ScanningAndIdleForms) {
    // The pass argument counts from zero and is shown plus one, so 2 reads "pass 3".
    EXPECT_EQ(subtitle(true, 118'600'000, 2, 12),
              QStringLiteral("118.6 MHz \u00B7 pass 3 \u00B7 12 signals"));
    EXPECT_EQ(subtitle(true, 118'600'000, 0, 0),
              QStringLiteral("118.6 MHz \u00B7 pass 1 \u00B7 0 signals"));
    EXPECT_EQ(subtitle(true, 118'600'000, 0, 1),
              QStringLiteral("118.6 MHz \u00B7 pass 1 \u00B7 1 signal"));
    // When idle, the pass number 5 does not appear in the text; only the signal count selects the
    // form.
    EXPECT_EQ(subtitle(false, 0, 5, 0), QStringLiteral("Not running"));
    EXPECT_EQ(subtitle(false, 0, 5, 1), QStringLiteral("1 signal logged"));
}

TEST(ScannerBandMap, RowsOfChosenBandsWithTitlesOncePerBandAndEdgeDots) {
    std::vector<BandPanorama> panos{
        BandPanorama::make(QStringLiteral("air"), 0, {118'000'000, 137'000'000}),
        BandPanorama::make(QStringLiteral("marine"), 0, {156'000'000, 157'500'000}),
        BandPanorama::make(QStringLiteral("marine"), 1, {160'600'000, 162'000'000}),
        BandPanorama::make(QStringLiteral("pmr"), 0, {446'000'000, 446'200'000}),
    };
    std::vector<ActiveSignal> found{make(446'000'000, 3, 20, 0), make(446'200'000, 3, 20, 0),
                                    make(446'100'000, 3, 20, 0, true), make(156'800'000, 3, 20, 0)};
    const auto rows =
        bandRows(panos, {QStringLiteral("marine"), QStringLiteral("pmr")}, found, 446'100'000.0);
    ASSERT_EQ(rows.size(), 3u);
    // An index into panos: the air band at 0 was not chosen, so the first row is marine's first
    // range.
    EXPECT_EQ(rows[0].panorama, 1u);
    EXPECT_TRUE(rows[0].showTitle);
    EXPECT_FALSE(rows[1].showTitle) << "a band's second range carries no title";
    EXPECT_TRUE(rows[2].showTitle);
    // These index the found vector: 156.8 MHz is its fourth entry.
    EXPECT_EQ(rows[0].found, std::vector<size_t>{3});
    EXPECT_EQ(rows[2].found, (std::vector<size_t>{0, 1})) << "both edges, no carrier";
    EXPECT_EQ(rows[2].hop, 446'100'000.0);
    EXPECT_TRUE(bandRows(panos, {}, found, std::nullopt).empty());
}

TEST(ScannerChips, BandsAbove24MHzToggleAndSliderScale) {
    std::vector<QString> ids;
    for (const ListenPreset* p : chipPresets()) {
        ids.push_back(p->id);
    }
    const std::vector<QString> expected{QStringLiteral("fm"),     QStringLiteral("air"),
                                        QStringLiteral("marine"), QStringLiteral("pmr"),
                                        QStringLiteral("vhfbiz"), QStringLiteral("uhfbiz"),
                                        QStringLiteral("ham2m"),  QStringLiteral("ham70")};
    EXPECT_EQ(ids, expected);
    const std::set<QString> one{QStringLiteral("fm")};
    EXPECT_TRUE(toggled(one, QStringLiteral("fm")).empty());
    // Starts from the set holding only "fm" again, since toggled returns a new set and leaves its
    // argument alone; adding "air" makes two.
    EXPECT_EQ(toggled(one, QStringLiteral("air")).size(), 2u);

    // The scale runs backwards, with slider and threshold adding up to 24: 24 - 6 = 18 and 24 - 16
    // = 8.
    EXPECT_DOUBLE_EQ(thresholdForSlider(6), 18);
    EXPECT_DOUBLE_EQ(thresholdForSlider(16), 8);
    EXPECT_DOUBLE_EQ(sliderForThreshold(12), 12);
    // A threshold that is not a number puts the slider at 12.
    EXPECT_DOUBLE_EQ(sliderForThreshold(std::nan("")), 12);

    EXPECT_TRUE(actionDisabled(true, true));
    EXPECT_FALSE(actionDisabled(true, false)) << "a replay keeps the button enabled";
    EXPECT_FALSE(actionDisabled(false, true));
}
