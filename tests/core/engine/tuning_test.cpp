// SPDX-License-Identifier: MIT
#include "core/engine/tuning.h"

#include <array>

#include <gtest/gtest.h>

namespace {

// The tuner's IF filters, ascending, and its coverage: 100 kHz to 2 GHz without 250-420 MHz.
constexpr std::array<double, 8> kFilters{200e3, 300e3, 600e3, 1.536e6, 5e6, 6e6, 7e6, 8e6};

// Tells newCenter which centres the tuner can take; 250 and 420 MHz themselves count as outside.
bool covers(double hz) {
    return hz >= 100e3 && hz <= 2e9 && !(hz >= 250e6 && hz <= 420e6);
}

}  // namespace

TEST(Tuning, NarrowPlan) {
    struct Row {
        const char* name;
        double bandwidth;
        double rate;
        bool on;
        bool replaying;
        std::optional<tuning::NarrowPlan> plan;
    };
    // The offsets equal half the bandwidth plus 25 kHz, but at least 40 kHz: 90 + 25 = 115 kHz for
    // wfm, 40 rather than 31.25 kHz for nfm. With wfm the channel's far edge lies 115 + 90 = 205
    // kHz from the centre, beyond the 150 kHz half width of the 300 kHz filter, so 600 kHz is
    // taken.
    const Row rows[] = {
        {"nfm",                   12'500,  2.4e6, true,  false, tuning::NarrowPlan{40e3, 200e3} },
        {"am",                    10'000,  2.4e6, true,  false, tuning::NarrowPlan{40e3, 200e3} },
        {"wfm",                   180'000, 2.4e6, true,  false, tuning::NarrowPlan{115e3, 600e3}},
        {"wide_wfm",              220'000, 2.4e6, true,  false, tuning::NarrowPlan{135e3, 600e3}},
        {"off",                   12'500,  2.4e6, false, false, std::nullopt                    },
        {"replaying",             12'500,  2.4e6, true,  true,  std::nullopt                    },
        {"filter_not_narrower",   12'500,  200e3, true,  false, std::nullopt                    },
        {"no_filter_wide_enough", 9e6,     12e6,  true,  false, std::nullopt                    },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(tuning::narrowPlan(row.on, row.replaying, row.bandwidth, row.rate, kFilters),
                  row.plan);
    }
}

TEST(Tuning, CentreHoldsOrMoves) {
    // Listening in wide FM (180 kHz) on the 2.4 MS/s width with the centre at 104.3 MHz.
    struct Row {
        const char* name;
        double frequency;
        bool holds;
        // Read only where holds is false.
        double newCentre;
    };
    // At 104.32 MHz the offset is 20 kHz, less than the 90 kHz half bandwidth, so the DC spike
    // would sit inside the channel. A new centre goes a quarter of the rate, 0.6 MHz, below the
    // frequency.
    const Row rows[] = {
        {"inside_the_window", 105.2e6,  true,  0       },
        {"past_the_edge",     105.3e6,  false, 104.7e6 },
        {"too_near_the_dc",   104.32e6, false, 103.72e6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const bool holds = tuning::centerHolds(row.frequency, 104.3e6, 180e3, 2.4e6, std::nullopt);
        EXPECT_EQ(holds, row.holds);
        if (!holds) {
            EXPECT_DOUBLE_EQ(tuning::newCenter(row.frequency, 2.4e6, std::nullopt, covers),
                             row.newCentre);
        }
    }
}

TEST(Tuning, NewCentreNearLimits) {
    struct Row {
        const char* name;
        double frequency;
        double rate;
        double centre;
    };
    // 420.3 - 0.6 = 419.7 MHz falls in the gap, so the centre goes 0.6 MHz above instead. 3.09 - 3
    // MHz is 90 kHz, under the floor, and becomes 100 kHz.
    const Row rows[] = {
        {"below_is_in_the_gap", 420.3e6, 2.4e6, 420.9e6},
        {"floor_at_100_khz",    500e3,   2.4e6, 100e3  },
        {"full_width_low_band", 3.09e6,  12e6,  100e3  },
        {"usual_quarter_below", 104.9e6, 2.4e6, 104.3e6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(tuning::newCenter(row.frequency, row.rate, std::nullopt, covers),
                         row.centre);
    }
}

TEST(Tuning, NarrowFilterWindow) {
    // nfm 12.5 kHz with the narrow filter: centre 40 kHz below, then holds from 30 to 83.75 kHz.
    const auto plan = tuning::narrowPlan(true, false, 12'500, 2.4e6, kFilters);
    ASSERT_TRUE(plan);
    const double centre = tuning::newCenter(145.5e6, 2.4e6, plan, covers);
    EXPECT_DOUBLE_EQ(centre, 145.46e6);
    // Both limits are inclusive. 83.75 kHz plus the 6.25 kHz half channel is 90 kHz, nine tenths
    // of the filter's 100 kHz half width.
    EXPECT_TRUE(tuning::centerHolds(centre + 30e3, centre, 12'500, 2.4e6, plan));
    EXPECT_TRUE(tuning::centerHolds(centre + 83.75e3, centre, 12'500, 2.4e6, plan));
    EXPECT_FALSE(tuning::centerHolds(centre + 83.76e3, centre, 12'500, 2.4e6, plan));
    EXPECT_FALSE(tuning::centerHolds(centre + 29.99e3, centre, 12'500, 2.4e6, plan));
}
