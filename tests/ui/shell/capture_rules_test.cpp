// SPDX-License-Identifier: MIT
#include "ui/shell/capture_rules.h"

#include <cmath>
#include <utility>

#include <gtest/gtest.h>

namespace {

using namespace CaptureRules;

// Pins how text from variables turns into values, and which fallback or limit applies when the
// text is absent, unreadable or out of range.
TEST(CaptureRules, VariableForms) {
    EXPECT_EQ(number(QStringLiteral("98.1e6")), 98.1e6);
    // The whole text has to be a plain finite decimal number. A space on either side or trailing
    // letters refuse it, and so does 1e999, which is beyond the range of a double.
    for (const char* bad : {"", " 1", "1 ", "inf", "nan", "0x10", "1e999", "12abc"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(number(QString::fromLatin1(bad)));
    }

    // An empty optional means the text must be refused, not replaced by a default size.
    struct SizeRow {
        const char* text;
        std::optional<QSizeF> expected;
    };
    // Both sides must be above zero and the separator is a lower-case x. An unreadable part
    // between two numbers is passed over, so 1280xfoox800 gives 1280 by 800, while a third number,
    // as in 1280x800x2, refuses the text.
    const SizeRow sizes[] = {
        {"1280x800",    QSizeF(1280, 800)},
        {"1280xfoox800",             QSizeF(1280,           800)},
        {"1280x",         std::nullopt         },
        {"1280x800x2",std::nullopt},
        {"1280X800",         std::nullopt                         },
        {"0x800",std::nullopt},
        {"-5x800",         std::nullopt                                         },
    };
    for (const SizeRow& row : sizes) {
        SCOPED_TRACE(row.text);
        // With a QString, size reads text into an optional size; the overload taking a QSizeF,
        // tested further down, prints one.
        EXPECT_EQ(size(QString::fromLatin1(row.text)), row.expected);
    }

    // Absent and unreadable text both give 5 seconds. Readable numbers are clamped: -3 becomes 0
    // and 1e300 becomes kMaxWaitS, so a wait cannot be negative or endless.
    EXPECT_EQ(waitSeconds(std::nullopt), 5.0);
    EXPECT_EQ(waitSeconds(QStringLiteral("abc")), 5.0);
    EXPECT_EQ(waitSeconds(QStringLiteral("0")), 0.0);
    EXPECT_EQ(waitSeconds(QStringLiteral("0.25")), 0.25);
    EXPECT_EQ(waitSeconds(QStringLiteral("-3")), 0.0);
    EXPECT_EQ(waitSeconds(QStringLiteral("1e300")), kMaxWaitS);
    // A scale has no fallback inside this function: zero and negative values give an empty
    // optional, and the caller decides what to use.
    EXPECT_EQ(scale(QStringLiteral("2")), 2.0);
    EXPECT_FALSE(scale(QStringLiteral("0")));
    EXPECT_FALSE(scale(QStringLiteral("-1")));

    // Empty parts are dropped, so a lone comma gives an empty list. Spaces are kept, so "fm, air"
    // yields " air" with its leading space.
    EXPECT_EQ(list(QStringLiteral(","), QLatin1Char(',')), QStringList());
    EXPECT_EQ(list(QStringLiteral("fm, air"), QLatin1Char(',')),
              (QStringList{QStringLiteral("fm"), QStringLiteral(" air")}));
}

// A route is a file, a centre and a rate, separated by commas. The file may be an absolute path or
// a plain name, but not a relative path that leaves or goes below the recordings folder.
TEST(CaptureRules, ReplayStaysInTheRecordingsFolder) {
    struct Row {
        const char* text;
        bool accepted;
    };
    // The first row lacks a rate. The second passes because the empty part between the two commas
    // is dropped, leaving three. The third fails on the space before its number, and the last on a
    // rate that is not finite.
    const Row rows[] = {
        {"band.sigmf-data,98.1e6",         false},
        {"band.sigmf-data,,98.1e6,2.4e6",  true },
        {"band.sigmf-data, 98.1e6,2.4e6",  false},
        {"/data/iq/band.cu8,98.1e6,2.4e6", true },
        {"../secret.cs16,98.1e6,2.4e6",    false},
        {"sub/band.cs16,98.1e6,2.4e6",     false},
        {"..,98.1e6,2.4e6",                false},
        {"band.cs16,98.1e6,inf",           false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Only acceptance is checked in this loop; the values are checked once, below.
        EXPECT_EQ(replay(QString::fromLatin1(row.text)).has_value(), row.accepted);
    }
    // The doubled comma must not shift the fields: after the empty part is dropped, 98.1e6 is
    // still the centre and 2.4e6 the rate.
    const auto r = replay(QStringLiteral("band.sigmf-data,,98.1e6,2.4e6"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->file, QStringLiteral("band.sigmf-data"));
    EXPECT_EQ(r->frequency, 98.1e6);
    EXPECT_EQ(r->sampleRate, 2.4e6);
}

// Numbers as the lines print them: the shortest text that reads back, with a fraction while
// plain, with an exponent below 1e-4 and from 2^53 on.
TEST(CaptureRules, PrintedNumbers) {
    // 1e15 lies below 2^53 = 9007199254740992 and prints in full, while 2^53 itself takes an
    // exponent. 0.0001 is still plain and 0.00001 is not. Negative zero keeps its sign.
    const std::pair<double, const char*> rows[] = {
        {0.0,                "0.0"                  },
        {-0.0,               "-0.0"                 },
        {28.0,               "28.0"                 },
        {771.5,              "771.5"                },
        {-12.25,             "-12.25"               },
        {0.1,                "0.1"                  },
        {1.0 / 3.0,          "0.3333333333333333"   },
        {0.0001,             "0.0001"               },
        {0.00001,            "1e-05"                },
        {1e15,               "1000000000000000.0"   },
        {9007199254740992.0, "9.007199254740992e+15"},
        {1e20,               "1e+20"                },
        {std::nan(""),       "nan"                  },
        {-HUGE_VAL,          "-inf"                 },
    };
    for (const auto& [value, text] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(decimal(value), QString::fromLatin1(text));
        // NaN is left out because it never equals itself, and infinity because the check is about
        // numbers that read back.
        if (std::isfinite(value)) {
            EXPECT_EQ(decimal(value).toDouble(), value);
        }
    }
}

// The wording, order and spacing of these lines are fixed: the capture run test matches the
// program's output against the same forms, so a change here has to be made there too.
TEST(CaptureRules, PrintedLines) {
    // A rectangle prints as x, y, width and height, not as two corners.
    EXPECT_EQ(rect(QRectF(0, 28, 1280, 771.5)), QStringLiteral("(0.0, 28.0, 1280.0, 771.5)"));
    EXPECT_EQ(size(QSizeF(860, 600)), QStringLiteral("(860.0, 600.0)"));
    // The five sizes print in argument order, each with its label; the first one follows the word
    // "window" directly.
    EXPECT_EQ(windowLine(QSizeF(1100, 748), QSizeF(860, 600), QSizeF(860, 628), QSizeF(861.5, 610),
                         QSizeF(1100, 720)),
              QStringLiteral("window (1100.0, 748.0) contentMinSize (860.0, 600.0) minSize "
                             "(860.0, 628.0) fitting (861.5, 610.0) content (1100.0, 720.0)"));
    // A default QSizeF is invalid and holds -1 by -1, so a missing minimum prints as (-1.0, -1.0)
    // and can be told from a real size of zero.
    EXPECT_EQ(windowLine(QSizeF(1100, 720), QSizeF(), QSizeF(), QSizeF(0, 0), QSizeF(0, 0)),
              QStringLiteral("window (1100.0, 720.0) contentMinSize (-1.0, -1.0) minSize "
                             "(-1.0, -1.0) fitting (0.0, 0.0) content (0.0, 0.0)"));
    // The namespace is cut from the class name, so Sondrelix::ClipView prints as ClipView. A
    // default QRectF prints as zeros, unlike a default QSizeF.
    EXPECT_EQ(tableLine(3, QRectF(0, 0, 300, 120), QRectF(0, 10, 300, 80), false,
                        QStringLiteral("Sondrelix::ClipView"), QRectF()),
              QStringLiteral("table rows 3 frame (0.0, 0.0, 300.0, 120.0) visible (0.0, 10.0, "
                             "300.0, 80.0) hidden false superview ClipView clip (0.0, 0.0, 0.0, "
                             "0.0)"));
    EXPECT_EQ(
        tableLine(0, QRectF(), QRectF(), true, QStringLiteral("QWidget"), QRectF(4, 5, 6, 7.5)),
        QStringLiteral("table rows 0 frame (0.0, 0.0, 0.0, 0.0) visible (0.0, 0.0, 0.0, "
                       "0.0) hidden true superview QWidget clip (4.0, 5.0, 6.0, 7.5)"));
    // Index 0 keeps the path as given. Index 2 puts "-2" before the extension, and a path without
    // an extension comes back unchanged.
    EXPECT_EQ(shotPath(QStringLiteral("/tmp/a.png"), 0), QStringLiteral("/tmp/a.png"));
    EXPECT_EQ(shotPath(QStringLiteral("/tmp/a.png"), 2), QStringLiteral("/tmp/a-2.png"));
    EXPECT_EQ(shotPath(QStringLiteral("/tmp/a"), 2), QStringLiteral("/tmp/a"));
    // The size is cut to whole points, not rounded: 1100.7 by 720.2 prints as 1100x720.
    EXPECT_EQ(capturedLine(QStringLiteral("/tmp/a.png"), QSizeF(1100.7, 720.2)),
              QStringLiteral("captured /tmp/a.png 1100x720"));
    // An empty list of problems is a pass. Otherwise each problem goes on its own line, indented
    // by two spaces, with no line break after the last.
    EXPECT_EQ(verdict({}), QStringLiteral("LAYOUT OK"));
    EXPECT_EQ(verdict({QStringLiteral("a"), QStringLiteral("b")}),
              QStringLiteral("LAYOUT FAIL\n  a\n  b"));
}

// The list is built from the time passed in, so a fixed time gives values that can be compared
// exactly.
TEST(CaptureRules, DemoAircraft) {
    const auto now = Aircraft::Date(std::chrono::seconds(1'000'000));
    const std::vector<Aircraft> list = demoAircraft(now);
    // Asserted first because the checks below index up to element 5.
    ASSERT_EQ(list.size(), 6u);
    // The address prints as six upper-case hex digits with its leading zeros kept.
    EXPECT_EQ(list[0].hex(), QStringLiteral("00A0B0"));
    EXPECT_EQ(list[5].hex(), QStringLiteral("00A605"));
    EXPECT_EQ(list[2].callsign, QStringLiteral("BAW59"));
    // The fourth aircraft covers the sparse case: no callsign, no position and so no trail. The
    // optional coordinates of the others are read below without a check.
    EXPECT_FALSE(list[3].callsign);
    EXPECT_FALSE(list[3].hasPosition());
    EXPECT_TRUE(list[3].trail.empty());
    EXPECT_EQ(list[5].messages, 105);
    // Last-seen times count back from the given time: this aircraft was heard 28 seconds before
    // it.
    EXPECT_EQ(list[4].lastSeen, now - std::chrono::seconds(28));
    EXPECT_NEAR(*list[1].latitude, -34.22, 1e-9);
    EXPECT_NEAR(*list[1].longitude, 18.62, 1e-9);
    ASSERT_EQ(list[0].trail.size(), 12u);
    // The trail runs behind the aircraft along its track, oldest first.
    EXPECT_LT(list[0].trail.front().lat, list[0].trail.back().lat);
    // The newest trail point still lies short of the aircraft's own latitude, so the current
    // position is not repeated in the trail.
    EXPECT_LT(list[0].trail.back().lat, *list[0].latitude);
}

// The banner of a capture names the busiest channel of the log as watched, and has a channel
// to show even in an empty log.
TEST(CaptureRules, BannerAlert) {
    // Returns a map entry whose key equals the frequency stored in the value, so the two agree in
    // each log built here.
    auto channel = [](double hz, std::int64_t count) {
        ChannelActivity c;
        c.frequency = hz;
        c.count = count;
        return std::pair{hz, c};
    };
    // With equal counts the lower frequency wins: 446,006,250 and 446,093,750 both have 5, and the
    // first is named. An empty log still yields 156,800,000.
    const struct {
        const char* name;
        std::map<double, ChannelActivity> log;
        double frequency;
    } rows[] = {
        {"empty_log",           {},                                                  156'800'000},
        {"busiest",             {channel(124'225'000, 9), channel(156'650'000, 30)}, 156'650'000},
        {"lowest_among_equals", {channel(446'006'250, 5), channel(446'093'750, 5)},  446'006'250},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ChannelActivity alert = bannerAlert(row.log);
        EXPECT_EQ(alert.frequency, row.frequency);
        // The rows do not set this flag, so it has to come from bannerAlert itself.
        EXPECT_TRUE(alert.alert);
        // Holds for the empty log too, where no count exists to copy.
        EXPECT_GE(alert.count, 1);
    }
}

// Frames are judged by the part of their key before the '#': cards against the window, and
// screens, cards and fits against the detail column where one was recorded.
TEST(LayoutProblems, AgainstWindowAndDetail) {
    using Frames = std::map<QString, std::vector<QRectF>>;
    const QRectF window(0, 0, 1280, 800);
    // Starts at x 220, right of the sidebar, and ends at 220 + 1060 = 1280, level with the window.
    const QRectF detail(220, 0, 1060, 800);
    // The width is the real width of the window, passed apart from the "window" probe so that the
    // two can be compared.
    struct Row {
        const char* name;
        Frames frames;
        double width;
        QStringList expected;
    };
    // The first card ends at 220 + 1180 = 1400, past 1280. In the tolerance row, card A starts 0.5
    // left of the window and passes, while card B ends at 1280.6 and is reported; the message cuts
    // that to 1280, so its printed numbers look as if they fit. In the last row the sidebar is
    // left out although it lies outside the detail column, and "fit" sorts before "screen".
    const Row rows[] = {
        {"no probe",
         {{QStringLiteral("card#A"), {QRectF(0, 0, 10, 10)}}},
         1280,   {QStringLiteral("no window probe recorded")}                                               },
        {"card outside the window",
         {{QStringLiteral("window#W"), {window}},
          {QStringLiteral("card#3F2A9C"), {QRectF(220, 0, 1180, 10)}}},
         1280,   {QString::fromUtf8("card#3F2A9C x 220\u20261400 w 1180 reaches outside the window x "
                            "0\u20261280 w 1280")}                                            },
        {"half a point is tolerated, 0.6 is not",
         {{QStringLiteral("window#W"), {window}},
          {QStringLiteral("card#A"), {QRectF(-0.5, 0, 100, 10)}},
          {QStringLiteral("card#B"), {QRectF(1180.6, 0, 100, 10)}}},
         1280,   {QString::fromUtf8(
             "card#B x 1180\u20261280 w 100 reaches outside the window x 0\u20261280 w 1280")}},
        {"zero width never counts",
         {{QStringLiteral("window#W"), {window}},
          {QStringLiteral("card#A"), {QRectF(5000, 0, 0, 10)}}},
         1280,   {}                                                                                         },
        {"probe wider than the window, truncated",
         {{QStringLiteral("window#W"), {QRectF(0, 0, 1280.9, 10)}}},
         1000.7, {QStringLiteral("the window's content is 1280 wide but the window is only 1000: both "
                         "edges are cut off")}                                              },
        {"only screen, card and fit against the detail column, sorted",
         {{QStringLiteral("window#W"), {window}},
          {QStringLiteral("detail#D"), {detail}},
          {QStringLiteral("sidebar#S"), {QRectF(0, 0, 220, 800)}},
          {QStringLiteral("screen#home"), {QRectF(200, 0, 1080, 800)}},
          {QStringLiteral("fit#header-Scanner"), {QRectF(210, 0, 100, 20)}}},
         1280,   {QString::fromUtf8("fit#header-Scanner x 210\u2026310 w 100 is wider than the detail "
                            "column x 220\u20261280 w 1060"),
          QString::fromUtf8("screen#home x 200\u20261280 w 1080 is wider than the detail column x "
                            "220\u20261280 w 1060")}                                          },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Whole lists are compared, so the order and the absence of further problems are checked
        // along with the texts.
        EXPECT_EQ(layoutProblems(row.frames, row.width), row.expected);
    }
}

// Findings about single widgets arrive as finished texts in the third argument and are merged with
// the problems found from the frames.
TEST(LayoutProblems, WidgetFindingsJoinTheSortedList) {
    using Frames = std::map<QString, std::vector<QRectF>>;
    const QString cut = QStringLiteral("screen#listen: QLabel: text \"Signal\" is cut off");
    const QString past = QStringLiteral("card#B: QWidget is drawn past its parent");
    // The card ends at 1400 against a window of 1280, which adds one geometric problem to the
    // merge.
    const Frames withProbe{
        {QStringLiteral("window#W"), {QRectF(0, 0, 1280, 800)}},
        {QStringLiteral("card#C"),   {QRectF(0, 0, 1400, 10)} },
    };
    const QString outside = QString::fromUtf8(
        "card#C x 0\u20261400 w 1400 reaches outside the window x 0\u20261280 w 1280");
    // "cut" is passed twice and comes back once. The result is sorted as text, so the frame
    // problem for card#C lands between the two widget findings.
    EXPECT_EQ(layoutProblems(withProbe, 1280, {cut, past, cut}), (QStringList{past, outside, cut}));
    // Without a probe the run cannot tell a real layout from none: that alone is said.
    EXPECT_EQ(layoutProblems({}, 1280, {cut}),
              QStringList{QStringLiteral("no window probe recorded")});
}

}  // namespace
