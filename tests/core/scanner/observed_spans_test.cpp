// SPDX-License-Identifier: MIT
#include "core/scanner/observed_spans.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One step of building a sweep's spans: a stretch seen whole, or a band taken out.
struct Step {
    bool subtract = false;
    double lower = 0;
    double upper = 0;
};
Step add(double lower, double upper) {
    return Step{false, lower, upper};
}
Step cut(double lower, double upper) {
    return Step{true, lower, upper};
}

// Whether a channel [lower, upper] lies whole in what is left.
struct Query {
    double lower = 0;
    double upper = 0;
    bool covered = false;
};

}  // namespace

// A band taken out stays out, whichever of the overlapping stretches came first, and its ends
// belong to it: a channel that only touches it is not seen whole.
TEST(ObservedSpans, ABandTakenOutStaysOutOfEveryStretchBeforeAndAfter) {
    struct Row {
        std::string name;
        std::vector<Step> steps;
        std::vector<Query> queries;
    };
    const std::vector<Row> rows = {
        {"split_in_the_middle",
         {add(100, 200), cut(140, 160)},
         {{100, 139, true},
          {161, 200, true},
          {130, 150, false},
          {150, 150, false},
          {100, 140, false},
          {160, 200, false},
          {100, 200, false}}                                                                },
        {"added_after_the_cut_is_clipped",
         {cut(140, 160), add(100, 200)},
         {{100, 139, true}, {161, 200, true}, {145, 155, false}, {100, 200, false}}         },
        {"a_later_stretch_inside_the_cut_adds_nothing",
         {add(100, 120), cut(140, 160), add(145, 155)},
         {{100, 120, true}, {145, 155, false}, {150, 150, false}}                           },
        {"cut_over_one_end",
         {add(100, 200), cut(50, 120), cut(180, 250)},
         {{121, 179, true}, {100, 130, false}, {170, 190, false}}                           },
        {"cut_over_the_whole_stretch",
         {add(100, 200), cut(100, 200)},
         {{100, 100, false}, {150, 150, false}, {200, 200, false}}                          },
        {"one_cut_across_two_overlapping_hops",
         {add(100, 180), add(150, 250), cut(170, 190)},
         {{100, 169, true}, {191, 250, true}, {160, 175, false}, {185, 200, false}}         },
        {"stretches_apart_are_not_joined",
         {add(100, 150), add(150, 200)},
         {{100, 150, true}, {150, 200, true}, {140, 160, false}}                            },
        {"everything_less_a_band",
         {cut(140, 160)},                               // on top of everything(), below
         {{-1e12, 139, true}, {161, 1e12, true}, {139, 141, false}}},
        {"empty_and_nan_steps_change_nothing",
         {add(100, 200), cut(160, 140), cut(kNaN, 150), cut(150, kNaN), add(300, 250),
          add(kNaN, 400)},
         {{100, 200, true}, {250, 300, false}}                                              },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ObservedSpans spans =
            row.name == "everything_less_a_band" ? ObservedSpans::everything() : ObservedSpans{};
        for (const Step& s : row.steps) {
            if (s.subtract) {
                spans.subtract(s.lower, s.upper);
            } else {
                spans.add(s.lower, s.upper);
            }
        }
        for (const Query& q : row.queries) {
            EXPECT_EQ(spans.covers(q.lower, q.upper), q.covered) << q.lower << " to " << q.upper;
        }
        for (const ClosedRange& r : spans.spans()) {
            EXPECT_LE(r.lower, r.upper);
        }
    }
}

// The ends of a band taken out belong to it, down to the neighbouring representable values.
TEST(ObservedSpans, TheEndsOfACutBelongToIt) {
    ObservedSpans spans = ObservedSpans::everything();
    spans.subtract(150e6, 151e6);
    EXPECT_FALSE(spans.covers(150e6, 150e6));
    EXPECT_FALSE(spans.covers(151e6, 151e6));
    EXPECT_TRUE(spans.covers(-kInf, std::nextafter(150e6, 0.0)));
    EXPECT_TRUE(spans.covers(std::nextafter(151e6, kInf), kInf));
    EXPECT_FALSE(spans.covers(kNaN, kNaN));
    spans.clear();
    spans.add(150e6, 151e6);
    EXPECT_TRUE(spans.covers(150e6, 151e6)) << "a clear forgets the cuts";
}
