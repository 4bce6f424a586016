// SPDX-License-Identifier: MIT
#include "ui/transmitters/transmitter_rules.h"

#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/scanner/week_hour.h"

namespace {

// Checks the rules that turn stored transmitter records into what the screen shows: texts, list
// order, plot geometry and column sizes. Most tests start from the record built by radio(),
// override the fields under test, and compare the results with exact values. Its times are offsets
// from this fixed instant, so no result depends on the real clock. The plot and column tests
// further down pass plain numbers and build no screen.
const Timestamp kNow = *fromIso8601("2026-03-10T12:00:00Z");

// Builds a voice FM record on 156.8 MHz, whatever preset is given. The name, level, offset and
// both variances keep their defaults, so a test that depends on them sets them itself. heardAgo is
// in seconds before kNow and matters where the list is ordered.
Transmitter radio(int n, const char* preset, qint64 calls, qint64 samples, double heardAgo = 60) {
    Transmitter t;
    // Only the first field of the id varies. The list test reads n back from data1 to name radios
    // by number.
    t.id = QUuid(static_cast<uint>(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    t.channel = 156.8e6;
    t.presetID = QString::fromLatin1(preset);
    t.mode = DemodMode::nfm;
    t.tag = QStringLiteral("A");
    t.transmissions = calls;
    t.samples = samples;
    // The buckets must exist before a test writes to them by index, as Tiles does with onAir[3];
    // on an empty vector that write would be out of bounds.
    t.onAir.assign(WeekHour::kCount, 0.0);
    t.firstHeard = addSeconds(kNow, -86400);
    t.lastHeard = addSeconds(kNow, -heardAgo);
    return t;
}

// Both the sample count and the variance decide the text. Five samples are still too few even with
// a variance of 1, while with six the variance decides: 16, a deviation of 4, reads as steady-ish,
// and 49, a deviation of 7, as a handheld or vehicle.
TEST(KindText, FromKindAndSamples) {
    const struct {
        qint64 samples;
        double levelVar;
        const char* text;
        const char* explanation;
    } rows[] = {
        {10, 1,   "fixed station",       "same strength every call"     },
        {3,  100, "still learning",      "needs more calls"             }, // too few samples for any spread
        {5,  1,   "still learning",      "needs more calls"             },
        {6,  16,  "steady-ish",          "needs more calls"             },
        {6,  49,  "handheld or vehicle", "strength changes call to call"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        auto t = radio(1, "marine", 3, r.samples);
        t.levelVar = r.levelVar;
        EXPECT_EQ(kindText(t), QString::fromLatin1(r.text));
        EXPECT_EQ(kindExplanation(t), QString::fromLatin1(r.explanation));
    }
    EXPECT_EQ(capitalizingFirst(QStringLiteral("steady-ish")), QStringLiteral("Steady-ish"));
    // An empty string has no first character to raise, so it must come back empty.
    EXPECT_EQ(capitalizingFirst(QString()), QString());
}

TEST(TransmitterRow, NamedUnnamedAndEmptyName) {
    auto t = radio(1, "marine", 12, 10);
    t.tag = QStringLiteral("B");
    t.samples = 4;
    EXPECT_EQ(transmitterNameLine(t), QStringLiteral("156.8000 MHz"));
    EXPECT_EQ(transmitterDescriptionLine(t), QStringLiteral("Radio B · still learning"));
    t.name = QString();  // an empty name is no name
    EXPECT_EQ(transmitterDescriptionLine(t), QStringLiteral("Radio B · still learning"));
    t.name = QStringLiteral("Harbour control");
    t.samples = 10;
    EXPECT_EQ(transmitterNameLine(t), QStringLiteral("Harbour control"));
    // Once a name takes the first line, the frequency moves down here and replaces the "Radio B"
    // label.
    EXPECT_EQ(transmitterDescriptionLine(t), QStringLiteral("156.8000 MHz · fixed station"));
    EXPECT_EQ(transmitterCallsText(t), QStringLiteral("12 calls"));
    t.transmissions = 1;
    EXPECT_EQ(transmitterCallsText(t), QStringLiteral("1 call"));
}

TEST(TransmitterDetail, Tiles) {
    auto t = radio(1, "marine", 7, 5);
    t.longest = 75;
    // The On air tile sums all the buckets: 100 s and 20 s in two of them give 120 s, shown as
    // 2:00.
    t.onAir[3] = 100;
    t.onAir[50] = 20;
    t.days = {QStringLiteral("2026-03-09")};
    t.levelDB = 24.6;
    // Variances are stored but deviations are shown: the root of 4 gives ±2 dB here, and the root
    // of 100 gives ±10 Hz for the offset below.
    t.levelVar = 4;
    t.offsetHz = -35.4;
    t.offsetVar = 100;
    const auto tiles = statTiles(t);
    const std::vector<StatTile> expected = {
        {QStringLiteral("Calls"),     QStringLiteral("7"),              QStringLiteral("longest 1:15")     },
        {QStringLiteral("On air"),    QStringLiteral("2:00"),           QStringLiteral("in total")         },
        {QStringLiteral("Tracked"),   QStringLiteral("1 day"),          QStringLiteral("over 1 week")      },
        {QStringLiteral("Strength"),  QStringLiteral("Strong"),         QStringLiteral("25 dB, varies ±2")},
        {QStringLiteral("Frequency"), QStringLiteral("-35 Hz"),
         QStringLiteral("from channel centre, ±10")                                                       },
        {QStringLiteral("Type"),      QStringLiteral("Still learning"),
         QStringLiteral("needs more calls")                                                                },
    };
    // The order of the tiles counts too: the checks below pick Tracked, Strength and Frequency by
    // their positions 2, 3 and 4.
    EXPECT_EQ(tiles, expected);

    t.offsetHz = 0;
    // The day count is the length of the list. Twelve equal strings that are not dates still give
    // 12 days, so entries are neither parsed nor merged.
    t.days = QStringList(12, QStringLiteral("d"));
    // 20 days is a little under three weeks and shows as 3, while the single day covered above
    // shows as 1 week.
    t.firstHeard = addSeconds(kNow, -20 * 86400);
    EXPECT_EQ(statTiles(t)[4].value, QStringLiteral("+0 Hz"));
    // A value that rounds to zero takes no minus, on either tile.
    const struct {
        double offsetHz, levelDB;
        const char* offset;
        const char* strength;
    } zeros[] = {
        {-0.3, -0.4, "+0 Hz", "0 dB, varies ±2" },
        {0.3,  0.4,  "+0 Hz", "0 dB, varies ±2" },
        {-0.6, -0.6, "-1 Hz", "-1 dB, varies ±2"},
    };
    // Rounding has to come before the sign is chosen: -0.3 becomes +0 Hz, while -0.6 becomes -1
    // Hz. The level drops the minus too but takes no plus.
    for (const auto& row : zeros) {
        SCOPED_TRACE(row.offsetHz);
        t.offsetHz = row.offsetHz;
        t.levelDB = row.levelDB;
        EXPECT_EQ(statTiles(t)[4].value, QString::fromUtf8(row.offset));
        EXPECT_EQ(statTiles(t)[3].detail, QString::fromUtf8(row.strength));
    }
    t.offsetHz = 0;
    EXPECT_EQ(statTiles(t)[2], (StatTile{QStringLiteral("Tracked"), QStringLiteral("12 days"),
                                         QStringLiteral("over 3 weeks")}));
    EXPECT_EQ(transmitterChannelLine(t), QStringLiteral("Marine · 156.8000 MHz · Voice FM"));
    // A preset that is not known loses only its title, replaced by the word Channel; frequency and
    // mode come from the record itself.
    t.presetID = QStringLiteral("mystery");
    EXPECT_EQ(transmitterChannelLine(t), QStringLiteral("Channel · 156.8000 MHz · Voice FM"));
    EXPECT_EQ(forgetTransmitterTitle(t), QStringLiteral("Forget Transmitter A?"));
}

TEST(TransmitterList, FilterSortChipsAndSubtitle) {
    TransmitterBook book;
    // The book is filled through its stored form, as the log loads it.
    std::vector<Transmitter> all = {
        radio(1, "pmr", 6, 10, 7 * 86400),  // 6 calls a week ago
        radio(2, "air", 5, 10, 3600),       // 5 calls an hour ago
        radio(3, "ham70", 5, 10, 60),       // 5 calls a minute ago
        radio(4, "ham2m", 2, 10, 1),        // a one-off
        radio(5, "unknownband", 1, 1, 1),   // a one-off on a band no preset has
    };
    nlohmann::json j;
    for (const auto& t : all) {
        // The first pass turns the null value into an object and its "all" member into an array,
        // so neither needs creating first.
        j["all"].push_back(toJson(t));
    }
    book = TransmitterBook::fromJson(j);

    const auto ids = [](const std::vector<const Transmitter*>& list) {
        std::vector<uint> out;
        for (const auto* t : list) {
            out.push_back(t->id.data1);
        }
        return out;
    };
    // More calls come first, and equal counts go by the latest heard. Radio 1 leads with 6 calls
    // although it is a week old; 3 and 2 both have 5, and 3 was heard more recently.
    EXPECT_EQ(ids(transmitterList(book, false, std::nullopt)), (std::vector<uint>{1, 3, 2}));
    EXPECT_EQ(ids(transmitterList(book, true, std::nullopt)), (std::vector<uint>{1, 3, 2, 4, 5}));
    // The band filter does not bring back one-offs: the only ham2m radio has 2 calls, so it shows
    // only when the first flag asks for everyone.
    EXPECT_EQ(ids(transmitterList(book, false, QStringLiteral("ham2m"))), (std::vector<uint>{}));
    EXPECT_EQ(ids(transmitterList(book, true, QStringLiteral("ham2m"))), (std::vector<uint>{4}));

    // Bands are sorted by id and include those heard only from one-offs, even a band without a
    // preset.
    EXPECT_EQ(transmitterBands(book),
              (QStringList{QStringLiteral("air"), QStringLiteral("ham2m"), QStringLiteral("ham70"),
                           QStringLiteral("pmr"), QStringLiteral("unknownband")}));
    EXPECT_EQ(bandChipTitle(QStringLiteral("air")), QStringLiteral("Aircraft"));
    EXPECT_EQ(bandChipTitle(QStringLiteral("unknownband")), QStringLiteral("unknownband"));
    EXPECT_EQ(bandChipSymbol(QStringLiteral("unknownband")), QStringLiteral("waveform"));

    EXPECT_EQ(regularCount(book), static_cast<qsizetype>(book.regulars().size()));
    EXPECT_EQ(transmittersSubtitle(regularCount(book)), QStringLiteral("3 regulars identified"));
    EXPECT_EQ(transmittersSubtitle(1), QStringLiteral("1 regular identified"));
    EXPECT_EQ(transmittersSubtitle(0), QStringLiteral("Learning who's who"));
    EXPECT_EQ(transmittersEmptyTitle(false), QStringLiteral("No regulars yet"));
    EXPECT_EQ(transmittersEmptyTitle(true), QStringLiteral("No transmitters yet"));

    const auto list = transmitterList(book, false, std::nullopt);
    // With nothing selected the first row is shown; with an empty list as well, there is nothing
    // to show.
    EXPECT_EQ(shownTransmitter(std::nullopt, list), list.front()->id);
    EXPECT_EQ(shownTransmitter(all[3].id, list), all[3].id);  // kept though not listed
    EXPECT_EQ(shownTransmitter(std::nullopt, {}), std::nullopt);
}

TEST(Fingerprint, ScaleAndMarks) {
    const auto empty = fingerprintScale({});
    EXPECT_DOUBLE_EQ(empty.halfSpanHz, 500);
    EXPECT_DOUBLE_EQ(empty.floorDB, -3);
    EXPECT_DOUBLE_EQ(empty.topDB, 33);

    auto a = radio(1, "marine", 3, 10);
    a.levelDB = 20;
    const auto one = fingerprintScale({a});
    // One radio at offset 0 keeps the same 500 Hz half span as an empty plot, but the level range
    // closes in to 3 dB either side of its 20 dB.
    EXPECT_DOUBLE_EQ(one.halfSpanHz, 500);
    EXPECT_DOUBLE_EQ(one.floorDB, 17);
    EXPECT_DOUBLE_EQ(one.topDB, 23);
    const auto m = fingerprintMark(a, one, 400, 120);
    ASSERT_TRUE(m);
    // Level 20 is midway between 17 and 23, so the mark is at half the height of 120, and it sits
    // at half the width of 400.
    EXPECT_EQ(m->centre, QPointF(200, 60));
    EXPECT_DOUBLE_EQ(m->rx, 6);
    EXPECT_DOUBLE_EQ(m->ry, 6);

    auto b = radio(2, "marine", 3, 10);
    b.offsetHz = 800;
    b.offsetVar = 100 * 100;
    b.levelDB = 20;
    const auto two = fingerprintScale({a, b});
    EXPECT_DOUBLE_EQ(two.halfSpanHz, 1000);
    // The axis runs from -1000 to 1000 Hz, so 800 lies 1800 / 2000 = 0.9 of the way across, at x =
    // 360.
    EXPECT_DOUBLE_EQ(fingerprintMark(b, two, 400, 120)->centre.x(), 0.9 * 400);

    // A non-finite offset or level is neither plotted nor allowed to spoil the scale.
    auto bad = radio(3, "marine", 3, 10);
    bad.offsetHz = NAN;
    bad.levelDB = INFINITY;
    EXPECT_FALSE(fingerprintMark(bad, two, 400, 120));
    const auto withBad = fingerprintScale({a, b, bad});
    EXPECT_DOUBLE_EQ(withBad.halfSpanHz, 1000);
    EXPECT_DOUBLE_EQ(withBad.floorDB, 17);
}

// "channel centre" keeps clear of the dots and tags; tags stay inside the plot. A 600 x 120 plot
// with a caption 70 x 13 and tags 8 x 14.
TEST(Fingerprint, LabelsKeepClear) {
    const double w = 600, h = 120;
    const QSizeF caption(70, 13), tag(8, 14);
    // The four places sit 4 from the centre line at x = 300 and 1.5 from the top or bottom edge.
    // On the left, 300 - 4 - 70 = 226; at the bottom, 120 - 1.5 - 13 = 105.5.
    const QRectF topRight(304, 1.5, 70, 13), topLeft(226, 1.5, 70, 13);
    const QRectF bottomRight(304, 105.5, 70, 13), bottomLeft(226, 105.5, 70, 13);
    const struct {
        const char* name;
        std::vector<QPointF> dots;
        QRectF caption;
    } kRows[] = {
        {"nothing near the top",              {{300, 60}, {100, 90}},             topRight   },
        {"the strongest radio on the centre", {{302, 10}},                        topLeft    },
        {"a tag just right of the line",      {{310, 18}},                        topLeft    },
        {"both top places taken",             {{302, 10}, {240, 12}},             bottomRight},
        {"three places taken",                {{302, 10}, {240, 12}, {340, 112}}, bottomLeft },
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::vector<QSizeF> tags(row.dots.size(), tag);
        // Tags count as obstacles as well as dots. The dot at (310, 18) lies below the top right
        // place, but its tag spans x 318 to 326 and y 3 to 17, which overlaps it and sends the
        // caption left.
        const auto labels = fingerprintLabels(row.dots, tags, caption, w, h);
        EXPECT_EQ(labels.caption, row.caption);
        ASSERT_EQ(labels.tags.size(), row.dots.size());
        for (size_t i = 0; i < row.dots.size(); ++i) {
            EXPECT_FALSE(labels.caption.intersects(labels.tags[i])) << i;
            EXPECT_FALSE(labels.caption.contains(row.dots[i])) << i;
        }
    }

    // Every place taken: the caption goes where it covers least, and is still drawn.
    const std::vector<QPointF> crowd{
        {302, 10 },
        {240, 10 },
        {340, 112},
        {250, 112}
    };
    const auto crowded =
        fingerprintLabels(crowd, std::vector<QSizeF>(crowd.size(), tag), caption, w, h);
    // Only the size is checked, so which of the four places wins is left open here.
    EXPECT_EQ(crowded.caption.size(), caption);

    // Tags at the plot's edges: right of the dot as a rule, left of it at the right edge, and
    // never above or below the plot.
    const std::vector<QPointF> edges{
        {100, 60 },
        {600, 60 },
        {595, 2  },
        {50,  120}
    };
    const auto placed = fingerprintLabels(edges, std::vector<QSizeF>(4, tag), caption, w, h);
    // A tag starts 8 right of its dot and 15 above it: (100, 60) gives (108, 45). At x = 600 that
    // would leave the plot, so it goes left to 600 - 8 - 8 = 584. For the dot at y = 2 the top
    // would be -13 and is held at 0.
    EXPECT_EQ(placed.tags[0], QRectF(108, 45, 8, 14));
    EXPECT_EQ(placed.tags[1], QRectF(584, 45, 8, 14));
    EXPECT_EQ(placed.tags[2], QRectF(579, 0, 8, 14));
    EXPECT_EQ(placed.tags[3], QRectF(58, 105, 8, 14));
}

TEST(TransmitterColumns, SideBySideFrom656) {
    // 656 is the first width that fits both columns; one less and they stack.
    EXPECT_FALSE(splitIsSideBySide(kTransmitterColumns, 655));
    EXPECT_TRUE(splitIsSideBySide(kTransmitterColumns, 656));
    EXPECT_DOUBLE_EQ(splitSideBySideWidths(kTransmitterColumns, 656).leading, 340);
}

// Stacked, the list takes the body's height less the detail's opening (96 pt here) and the
// spacing, and never less than three rows (166 pt here).
TEST(TransmitterColumns, StackedListKeepsThreeRows) {
    const struct {
        const char* name;
        double body;
        double list;
    } kRows[] = {
        {"tall: all but the opening", 1016,                                     904},
        {"the smallest window",       342,                                      230},
        {"short: three rows",         240,                                      166},
        {"no height: three rows",     0,                                        166},
        {"no number: three rows",     std::numeric_limits<double>::quiet_NaN(), 166},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // The spacing is 16, so 1016 - 96 - 16 = 904 and 342 - 96 - 16 = 230. A body of 240 would
        // leave 128, below the minimum, so 166 applies. Comparisons with NaN are false, so the
        // order of arguments in a minimum or maximum can decide whether that row still gives 166.
        EXPECT_DOUBLE_EQ(transmitterStackedListHeight(row.body, 166, 96), row.list);
    }
}

}  // namespace
