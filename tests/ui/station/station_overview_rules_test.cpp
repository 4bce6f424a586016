// SPDX-License-Identifier: MIT
// The overview's rules: tune box, activity tile, on-air rows and band strips.
#include "ui/station/station_overview_rules.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// Only what a station's receiver tunes is taken: it refuses anything else, so Listen would do
// nothing (3000 and 99999 read as hertz; 2999.5 as MHz, past 2 GHz).
TEST(TuneBox, TakesMHzBelow3000AndHzAboveOnlyWithinTheTunableRange) {
    // The rows come in pairs around each limit. 0.15 and 150000 name the same lowest frequency
    // from either side of the unit switch, and 2000 is still taken while 2000.5 is not. A comma
    // works as the decimal sign and 1e2 is read as 100 MHz, but a space before or after the number
    // makes the text refused.
    const struct {
        QString text;
        std::optional<double> hz;
    } rows[] = {
        {QStringLiteral("145.5"),     145'500'000.0  },
        {QStringLiteral("145,5"),     145'500'000.0  },
        {QStringLiteral("0.15"),      150'000.0      },
        {QStringLiteral("2000"),      2'000'000'000.0},
        {QStringLiteral("2000.5"),    std::nullopt   },
        {QStringLiteral("2999.5"),    std::nullopt   },
        {QStringLiteral("3000"),      std::nullopt   },
        {QStringLiteral("99999"),     std::nullopt   },
        {QStringLiteral("150000"),    150'000.0      },
        {QStringLiteral("446006250"), 446'006'250.0  },
        {QStringLiteral("1e2"),       100'000'000.0  },
        {QString(),                   std::nullopt   },
        {QStringLiteral("abc"),       std::nullopt   },
        {QStringLiteral(" 145.5"),    std::nullopt   },
        {QStringLiteral("145.5 "),    std::nullopt   },
        {QStringLiteral("inf"),       std::nullopt   },
        {QStringLiteral("nan"),       std::nullopt   },
        {QStringLiteral("1e30"),      std::nullopt   },
        {QStringLiteral("0"),         std::nullopt   },
        {QStringLiteral("-5"),        std::nullopt   },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        // The optionals are compared exactly, so a refused text has to give no value at all; a
        // returned 0 would fail the row.
        EXPECT_EQ(tuneBoxFrequency(row.text), row.hz);
    }
}

TEST(ActivityTile, NamesWhatTheStationDoes) {
    // One object serves all the rows, so the loop must set or clear each field that a row depends
    // on.
    StationLive live;
    const struct {
        QString activity;
        // No value means the station reports no remote at all, which is different from a remote
        // with an empty list of names.
        std::optional<QStringList> listeners;
        QString symbol;
        QString title;
    } rows[] = {
        {QStringLiteral("scanning"),
         {},
         QStringLiteral("dot.radiowaves.left.and.right"),
         QStringLiteral("Scanning")                                                                                                                                                 },
        {QStringLiteral("remote"),      QStringList{QStringLiteral("Kitchen"), QStringLiteral("Studio")},
         QStringLiteral("headphones"),                                                                                                  QStringLiteral("Lent to Kitchen and Studio")},
        {QStringLiteral("remote"),      std::nullopt,                                                     QStringLiteral("headphones"),
         QStringLiteral("Lent to another computer")                                                                                                                                 },
        {QStringLiteral("no-receiver"),
         {},
         QStringLiteral("cable.connector.slash"),
         QStringLiteral("Waiting for the receiver")                                                                                                                                 },
        {QString(),
         {},
         QStringLiteral("antenna.radiowaves.left.and.right"),
         QStringLiteral("Starting")                                                                                                                                                 },
        {QStringLiteral("Scanning"),
         {},
         QStringLiteral("antenna.radiowaves.left.and.right"),
         QStringLiteral("Starting")                                                                                                                                                 },
    };
    // The last two rows pin the fallback: an empty activity and "Scanning" with a capital S both
    // give "Starting", so activity names are matched by case.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        live.activity = row.activity;
        // Without this reset the Kitchen and Studio listeners of the second row would carry over
        // into the third, which expects the wording for a remote nobody has named.
        live.remote.reset();
        if (row.listeners) {
            live.remote = StationLive::Remote{*row.listeners};
        }
        const auto tile = activityTile(live);
        EXPECT_EQ(tile.symbol, row.symbol);
        EXPECT_EQ(tile.title, row.title);
    }
}

// Builds an entry with a fixed mode and band name, so that tests vary only what sorting and the
// detail text depend on. The last argument of the three required ones is in seconds since the
// epoch, the same clock as the QDateTime handed to onAirRows.
StationLive::OnAir onAir(double freq, bool live, double last, double snr = 10) {
    StationLive::OnAir e;
    e.freq = freq;
    e.live = live;
    e.last = last;
    e.snr = snr;
    e.mode = QStringLiteral("NFM");
    e.bandName = QStringLiteral("PMR");
    return e;
}

TEST(OnAirRows, LiveFirstThenRecentTwelveAtMost) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
    std::vector<StationLive::OnAir> entries;
    // Twelve entries that are not live, each heard one second after the one before it, so the
    // input runs oldest first and the result has to reverse it.
    for (int i = 0; i < 12; ++i) {
        entries.push_back(onAir(1000 + i, false, 999'000 + i));
    }
    entries.push_back(onAir(5000, true, 10));  // live, heard long ago
    const auto rows = onAirRows(entries, now);
    // Thirteen entries went in. The live one takes a place, so the oldest of the others, 1000, is
    // dropped and the list ends at 1001.
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0].freq, 5000);
    EXPECT_EQ(rows[0].trailing, QStringLiteral("now"));
    EXPECT_EQ(rows[1].freq, 1011);  // the most recent of the rest
    EXPECT_EQ(rows[11].freq, 1001);
    // The divider belongs between rows: each row checked has one except the last row returned.
    // That is decided after the cut to twelve, since row 11 has none although an entry was dropped
    // behind it.
    EXPECT_TRUE(rows[10].divider);
    EXPECT_FALSE(rows[11].divider);

    // Equal keys keep the station's order; 90 s ago reads as a relative time.
    const auto tied = onAirRows({onAir(1, false, 999'910), onAir(2, false, 999'910)}, now);
    ASSERT_EQ(tied.size(), 2u);
    EXPECT_EQ(tied[0].freq, 1);
    // 90 seconds are 1.5 minutes, and the part minute is dropped rather than rounded up.
    EXPECT_EQ(tied[0].trailing, QStringLiteral("1 min ago"));
    EXPECT_TRUE(tied[0].divider);
    EXPECT_FALSE(tied[1].divider);
}

TEST(OnAirRows, SnrIsCutTowardZeroAndNonFiniteLeftOut) {
    const double inf = std::numeric_limits<double>::infinity();
    // -3.5 becomes -3, where rounding down would give -4. 1e300 is finite but far beyond any
    // integer type, so it is left out just like NaN and infinity. Leaving out the reading does not
    // take the digital mark with it.
    const struct {
        double snr;
        bool digital;
        QString detail;
    } rows[] = {
        {12.7,         false, QStringLiteral("NFM · 12 dB")           },
        {-3.5,         false, QStringLiteral("NFM · -3 dB")           },
        {12.7,         true,  QStringLiteral("NFM · 12 dB · digital")},
        {std::nan(""), false, QStringLiteral("NFM")                    },
        {inf,          true,  QStringLiteral("NFM · digital")         },
        {1e300,        false, QStringLiteral("NFM")                    },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.detail.toStdString());
        auto e = onAir(1, false, 0, row.snr);
        e.digital = row.digital;
        EXPECT_EQ(onAirDetail(e), row.detail);
    }
}

StationLive::Panorama strip(int n, int peakAt = -1, std::int64_t peak = -40) {
    StationLive::Panorama p;
    p.lo = 100e6;
    p.hi = 100e6 + (n > 1 ? n - 1 : 1) * 1000.0;
    p.floor = -100;
    p.levels.assign(static_cast<size_t>(std::max(n, 0)), -100);
    if (peakAt >= 0) {
        p.levels[static_cast<size_t>(peakAt)] = peak;
    }
    return p;
}

TEST(PanoramaStrip, PicksTheStrongestCellWithinTheRadius) {
    // These values fit one cell of radius for every 120 cells, cut down: 359 / 120 is just under 3
    // and gives 2, while 360 gives 3.
    EXPECT_EQ(stripSearchRadius(240), 2);
    EXPECT_EQ(stripSearchRadius(359), 2);
    EXPECT_EQ(stripSearchRadius(360), 3);
    EXPECT_EQ(stripSearchRadius(480), 4);
    // A fraction of i / (cells - 1) clicks exactly on cell i. With 240 cells the radius is 2, so a
    // click on cell 100 reaches the peak at 102 but not the one at 103, and then stays on 100
    // because all cells in reach are equal. With one cell or none there is nothing to search, and
    // the frequency follows the position: 0.25 of 1 kHz is 250 Hz.
    const struct {
        const char* name;
        StationLive::Panorama p;
        double fraction;
        double hz;
    } rows[] = {
        {"240 cells, peak 2 away", strip(240,        102),                                   100.0 / 239,100e6 + 102'000},
        {"240 cells, peak 3 away",                        strip(240,                 103),                       100.0 / 239,100e6 + 100'000},
        {"480 cells, peak 4 away",         strip(480,                         104),                                        100.0 / 479,                     100e6 + 104'000},
        {"far right",             strip(240),              1.0,             100e6 + 239'000},
        {"far right, stronger left",                     strip(240,         237),                                   1.0,                            100e6 + 237'000},
        {"tie keeps the clicked cell",                    strip(240),                         50.0 / 239,              100e6 + 50'000},
        {"one cell by position",strip(1),0.25,100e6 + 250 },
        {"no cells by position",                      strip(0),                                                          0.5,                                                                                                  100e6 + 500},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The fraction is a rounded quotient, so the frequency is compared to within a thousandth
        // of a hertz instead of exactly.
        EXPECT_NEAR(stripPick(row.p, row.fraction), row.hz, 1e-3);
    }
}

TEST(PanoramaStrip, ModeByBandAndLevelScale) {
    EXPECT_EQ(stripMode(QStringLiteral("fm")), DemodMode::wfm);
    EXPECT_EQ(stripMode(QStringLiteral("air")), DemodMode::am);
    EXPECT_EQ(stripMode(QStringLiteral("sw")), DemodMode::am);
    EXPECT_EQ(stripMode(QStringLiteral("hamhf")), DemodMode::usb);
    EXPECT_EQ(stripMode(QStringLiteral("pmr")), DemodMode::nfm);
    // The arguments are level, floor and height, and y grows downwards. The scale runs from 6 dB
    // below the floor at the bottom to 40 dB above it at the top, 46 dB in all. For -83 over a
    // floor of -100 that is 23 / 46 of 44, so 22. Levels outside the scale stop at its edges, and
    // a floor that is NaN puts the level on the bottom line.
    EXPECT_DOUBLE_EQ(stripLevelY(-106, -100, 44), 44);
    EXPECT_DOUBLE_EQ(stripLevelY(-60, -100, 44), 0);
    EXPECT_DOUBLE_EQ(stripLevelY(-10, -100, 44), 0);
    EXPECT_DOUBLE_EQ(stripLevelY(-83, -100, 44), 22);
    EXPECT_DOUBLE_EQ(stripLevelY(-60, std::nan(""), 44), 44);
    const auto p = strip(2);
    // Without a position the text gives both ends with three decimals; with one it gives that
    // single frequency with a fourth decimal, here the middle of the 1 kHz span.
    EXPECT_EQ(stripRangeText(p, std::nullopt), QStringLiteral("100.000 MHz – 100.001 MHz"));
    EXPECT_EQ(stripRangeText(p, 0.5), QStringLiteral("100.0005 MHz"));
}

}  // namespace
