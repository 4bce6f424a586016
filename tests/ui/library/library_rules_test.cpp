// SPDX-License-Identifier: MIT
// The recordings screen's rules: search, filters, day groups, the header's texts.
#include "ui/library/library_rules.h"

#include <clocale>

#include <gtest/gtest.h>

using namespace LibraryRules;

namespace {

// Only a non-empty `preset` sets `presetID`, so a recording made without one has no band name to
// be found by. Kind, trigger and star keep the defaults of `Recording`, and the filter test relies
// on that: "Manual D" sets none of them and is still expected under audio but not under
// transmissions.
Recording make(const QString& title, double hz, const QString& preset = QString()) {
    Recording r;
    r.title = title;
    r.frequency = hz;
    if (!preset.isEmpty()) {
        r.presetID = preset;
    }
    r.started = QDateTime(QDate(2026, 3, 1), QTime(12, 0));
    return r;
}

// Comparing titles instead of pointers makes a failure print readable text, and comparing the
// whole vector checks the order as well as the members.
std::vector<QString> titles(const std::vector<const Recording*>& shown) {
    std::vector<QString> out;
    for (const Recording* r : shown) {
        out.push_back(r->title);
    }
    return out;
}

TEST(LibrarySearch, MatchesTheTextsAsTyped) {
    Recording repeater = make(QStringLiteral("repeater net control"), 145'500'000.0);
    // The query "craft" is in neither the title, the notes nor the frequency of this recording, so
    // only the name of the band behind preset "air" can match it. The same kind of query fails on
    // `repeater`, which has no preset.
    Recording tower = make(QStringLiteral("Tower"), 118'700'000.0, QStringLiteral("air"));
    tower.notes = QStringLiteral("Runway 27 in use");
    Recording spoken = make(QStringLiteral("Clip"), 446'006'250.0, QStringLiteral("pmr"));
    spoken.transcript = QStringLiteral("meet at the car park");
    // "net " is found in "repeater net control" but not here, where the title ends at "net". The
    // query must therefore not be trimmed, and the title must not be joined to a following text
    // with a space.
    Recording ending = make(QStringLiteral("evening net"), 145'500'000.0);

    struct Row {
        const char* name;
        const Recording* recording;
        QString query;
        bool found;
    };
    // 145'500'000 Hz is searched as "145.500", which holds "145.5" but not "145,5". Letter case is
    // ignored, while punctuation is not: "runway-27" does not find "Runway 27".
    const Row rows[] = {
        {"frequency_text_has_three_decimals",        &repeater, QStringLiteral("145.5"),     true },
        {"frequency_text_has_a_point_never_a_comma", &repeater, QStringLiteral("145,5"),     false},
        {"upper_case_query_finds_lower_case_title",  &repeater, QStringLiteral("REPEATER"),  true },
        {"trailing_space_needs_a_space_after",       &repeater, QStringLiteral("net "),      true },
        {"trailing_space_at_the_end_of_a_title",     &ending,   QStringLiteral("net "),      false},
        {"band_name_without_any_text_holding_it",    &tower,    QStringLiteral("craft"),     true },
        {"notes",                                    &tower,    QStringLiteral("runway"),    true },
        {"transcript",                               &spoken,   QStringLiteral("CAR PARK"),  true },
        {"no_transcript_no_match",                   &repeater, QStringLiteral("car park"),  false},
        {"unknown_preset_matches_nothing",           &repeater, QStringLiteral("aircraft"),  false},
        {"punctuation_counts",                       &tower,    QStringLiteral("runway-27"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(matches(*row.recording, row.query), row.found);
    }
}

// Once the application has started, printf follows the user's locale ("145,500" under de_DE);
// the frequency a query is matched against is the one the screens show, with its point.
TEST(LibrarySearch, FrequencyKeepsItsPointInAGermanLocale) {
    // A null result means the locale could not be set, and without it the test would pass without
    // proving anything, so it is skipped.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "de_DE.UTF-8 locale is not installed (scripts/install-deps.sh makes it)";
    }
    const Recording repeater = make(QStringLiteral("net"), 145'500'000.0);
    // Both searches run while the German locale is active, and their results are kept so that the
    // checks can wait until it has been put back.
    const bool found = matches(repeater, QStringLiteral("145.500"));
    const bool foundWithComma = matches(repeater, QStringLiteral("145,5"));
    // The locale belongs to the whole process, so leaving it German would change number formatting
    // in tests that run later.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_TRUE(found);
    EXPECT_FALSE(foundWithComma);
}

TEST(LibrarySearch, FiltersThenSearchesInLibraryOrder) {
    std::vector<Recording> items;
    Recording a = make(QStringLiteral("Net A"), 145'500'000.0);
    a.trigger = Recording::Trigger::transmission;
    a.starred = true;
    Recording b = make(QStringLiteral("Band B"), 100'000'000.0);
    b.kind = Recording::Kind::band;
    b.starred = true;
    Recording c = make(QStringLiteral("Net C"), 145'600'000.0);
    c.trigger = Recording::Trigger::transmission;
    Recording d = make(QStringLiteral("Manual D"), 145'500'000.0);
    // The recordings are copied here, so their fields have to be set before this line. `visible`
    // returns pointers into `items`, which must outlive its result.
    items = {a, b, c, d};

    struct Row {
        const char* name;
        Filter filter;
        QString query;
        std::vector<const char*> shown;
    };
    // The starred query needs both conditions at once: "Band B" is starred but lacks "net", and
    // "Net C" has "net" but no star, which leaves "Net A".
    const Row rows[] = {
        {"all",                    Filter::all,     QString(),             {"Net A", "Band B", "Net C", "Manual D"}},
        {"transmissions",          Filter::clips,   QString(),             {"Net A", "Net C"}                      },
        {"audio",                  Filter::audio,   QString(),             {"Net A", "Net C", "Manual D"}          },
        {"band",                   Filter::band,    QString(),             {"Band B"}                              },
        {"starred",                Filter::starred, QString(),             {"Net A", "Band B"}                     },
        {"starred_with_a_query",   Filter::starred, QStringLiteral("net"), {"Net A"}                               },
        {"query_matching_nothing", Filter::all,     QStringLiteral("zzz"), {}                                      },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<QString> expected;
        for (const char* title : row.shown) {
            expected.push_back(QString::fromUtf8(title));
        }
        EXPECT_EQ(titles(visible(items, row.filter, row.query)), expected);
    }
}

TEST(LibraryFilter, CaptionsAreTheMenuAndTheOnlyTexts) {
    for (Filter filter : kAllFilters) {
        EXPECT_EQ(filterFromCaption(caption(filter)), filter);
    }
    EXPECT_EQ(caption(Filter::clips), QStringLiteral("Transmissions"));
    // A caption is matched exactly: a lower-case first letter or a trailing space gives no filter
    // at all, not a nearest guess.
    EXPECT_FALSE(filterFromCaption(QStringLiteral("all")));
    EXPECT_FALSE(filterFromCaption(QStringLiteral("Starred ")));
}

TEST(LibraryDays, TodayGroupsAroundAnotherDay) {
    // The day is passed to `groupByDay` rather than read from the clock, so the expected labels
    // hold whenever the test runs.
    const QDate today(2026, 12, 16);
    const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    auto at = [](QDate day, int hour) {
        Recording r;
        r.title = QStringLiteral("%1 %2").arg(day.toString(Qt::ISODate)).arg(hour);
        r.started = QDateTime(day, QTime(hour, 0));
        return r;
    };
    // Today's two recordings are split by one from five days earlier. They must still share a
    // group, and groups stand in the order their day first appears, so 11 December comes before
    // Yesterday. The last item, at midnight exactly, belongs to the day it starts.
    const std::vector<Recording> items = {at(today, 18), at(today.addDays(-5), 9), at(today, 7),
                                          at(today.addDays(-1), 23), at(today.addDays(-1), 0)};
    std::vector<const Recording*> shown;
    for (const Recording& r : items) {
        shown.push_back(&r);
    }
    const auto groups = groupByDay(shown, today, locale);
    // The checks below index into the groups, so a wrong count has to end the test here.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].label, QStringLiteral("Today"));
    EXPECT_EQ(groups[0].recordings, (std::vector<const Recording*>{&items[0], &items[2]}));
    EXPECT_EQ(groups[1].label, QStringLiteral("Friday, 11 December 2026"));
    EXPECT_EQ(groups[2].label, QStringLiteral("Yesterday"));
    EXPECT_EQ(groups[2].recordings.size(), 2u);

    const auto rows = listRows(groups);
    // Three headings and five recordings make eight rows. A heading has a null `recording`: row 0
    // is Today, rows 1 and 2 its recordings, and row 3 the next heading.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0].recording, nullptr);
    EXPECT_EQ(rows[0].label, QStringLiteral("Today"));
    EXPECT_EQ(rows[2].recording, &items[2]);
    EXPECT_EQ(rows[3].recording, nullptr);
}

TEST(LibraryHeader, SizesInDecimalUnits) {
    struct Row {
        // 3'450'000'000 does not fit in a signed 32-bit number.
        std::int64_t bytes;
        const char* text;
    };
    // Units step by 1000. KB has no decimals, MB up to one and GB up to two, with trailing zeros
    // dropped. 999'600 would round to 1000 KB, so it moves up to "1 MB". Zero and negative sizes
    // share one text.
    const Row rows[] = {
        {0,             "Zero KB"  },
        {1,             "1 byte"   },
        {999,           "999 bytes"},
        {1'000,         "1 KB"     },
        {12'345,        "12 KB"    },
        {999'600,       "1 MB"     },
        {1'234'567,     "1.2 MB"   },
        {20'000'000,    "20 MB"    },
        {3'450'000'000, "3.45 GB"  },
        {-5,            "Zero KB"  },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(fileSizeText(row.bytes), QString::fromUtf8(row.text));
    }
    // With no recordings the sentence replaces both the count and the size.
    EXPECT_EQ(summaryText(0, 0), QStringLiteral("Nothing saved yet"));
    EXPECT_EQ(summaryText(40, 1'234'567), QStringLiteral("40 saved \u00B7 1.2 MB"));
}

TEST(LibrarySelection, FoundInTheWholeLibrary) {
    // `make` sets no id, so this relies on each `Recording` getting its own. The result points
    // into `items` and is not a copy; an unknown id and no selection both give null.
    std::vector<Recording> items = {make(QStringLiteral("a"), 1), make(QStringLiteral("b"), 2)};
    EXPECT_EQ(selected(items, items[1].id), &items[1]);
    EXPECT_EQ(selected(items, QUuid::createUuid()), nullptr);
    EXPECT_EQ(selected(items, std::nullopt), nullptr);
}

TEST(LibraryTexts, DeleteQuestionDependsOnWhoseFileItIs) {
    // The argument says whether the file is external: false asks about moving it to the Bin, true
    // only about taking it off the list.
    const DeleteTexts own = deleteTexts(false);
    EXPECT_EQ(own.title, QStringLiteral("Move this recording to the Bin?"));
    EXPECT_EQ(own.message, QStringLiteral("You can restore it from the Bin in your file manager."));
    EXPECT_EQ(own.confirm, QStringLiteral("Move to Bin"));
    const DeleteTexts external = deleteTexts(true);
    EXPECT_EQ(external.title, QStringLiteral("Remove this recording from the list?"));
    EXPECT_EQ(external.message, QStringLiteral("The file stays where it is on this computer."));
    EXPECT_EQ(external.confirm, QStringLiteral("Remove"));
    // Here true means the library itself is empty, and false that a search or filter hid
    // everything.
    EXPECT_EQ(emptyListTexts(false).title, QStringLiteral("Nothing matches"));
    EXPECT_EQ(emptyListTexts(true).title, QStringLiteral("No recordings yet"));
}

TEST(LibraryOpenDialog, FilterHoldsEveryPlainExtension) {
    // Parentheses and `*` have a meaning in a Qt name filter, so "x) (*" would break the pattern
    // list, and an empty extension would add a bare "*.". Both are left out, and the plain ones
    // keep their order.
    const QString filter = iqNameFilter(
        {QStringLiteral("sigmf-meta"), QStringLiteral("wav"), QStringLiteral("x) (*"), QString()});
    EXPECT_TRUE(filter.startsWith(QStringLiteral(
        "SigMF (.sigmf-meta), or a two-channel IQ WAV from SDR#, SDR++ or SDRuno.")));
    EXPECT_TRUE(filter.endsWith(QStringLiteral("(*.sigmf-meta *.wav)")));
}

}  // namespace
