// SPDX-License-Identifier: MIT
#include "core/engine/noise_floor.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One spectrum frame as the floor sees it: the median of its bins and the receiver's gain.
struct Frame {
    float medianDb;
    double gainDb;
};

struct SequenceRow {
    const char* name;
    // Frames of an unchanged band first, enough for the floor to settle on it; none: a fresh
    // estimate.
    std::optional<Frame> settledOn;
    std::vector<Frame> frames;
    // The floor after each of `frames`.
    std::vector<float> floors;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A 6 dB gain rise reaches the averaged spectrum over several frames: with the default averaging
// (0.6 of the old frame kept) the median climbs 40 % of the way left each frame.
const SequenceRow kSequences[] = {
    {"first_frame_takes_the_median",                   std::nullopt,        {{-95.0f, 60.0}}, {-95.0f}  },
    {"steady_band_is_smoothed",                        Frame{-90.0f, 60.0}, {{-89.0f, 60.0}}, {-89.95f} },
    {"small_move_at_the_same_gain_is_smoothed",        Frame{-90.0f, 60.0}, {{-88.5f, 60.0}}, {-89.925f}},
    {"gain_rise_follows_every_frame_while_it_settles",
     Frame{-90.0f, 54.0},
     {{-87.6f, 60.0}, {-86.2f, 60.0}, {-85.3f, 60.0}, {-84.8f, 60.0}, {-84.5f, 60.0}},
     {-87.6f, -86.2f, -85.3f, -84.8f, -84.5f}                                                           },
    {"gain_fall_follows_at_once",                      Frame{-70.0f, 76.0}, {{-72.4f, 70.0}}, {-72.4f}  },
 // The poll learns of an automatic gain step a few frames after the spectrum shows it.
    {"median_jump_before_the_gain_is_known",           Frame{-90.0f, 54.0}, {{-87.5f, 54.0}}, {-87.5f}  },
    {"median_drop_before_the_gain_is_known",           Frame{-66.0f, 76.0}, {{-68.5f, 76.0}}, {-68.5f}  },
    {"a_frame_without_a_number_changes_nothing",
     Frame{-90.0f, 60.0},
     {{kNaN, 60.0}, {-kInf, 66.0}, {kInf, 66.0}},
     {-90.0f, -90.0f, -90.0f}                                                                           },
 // Nor is its gain taken: the next frame still sees the step.
    {"gain_step_behind_a_frame_without_a_number",
     Frame{-90.0f, 60.0},
     {{kNaN, 66.0}, {-88.5f, 66.0}},
     {-90.0f, -88.5f}                                                                                   },
};

noise_floor::Estimate settled(const Frame& frame) {
    noise_floor::Estimate estimate;
    for (int k = 0; k <= noise_floor::kSettleFrames; ++k) {
        estimate = noise_floor::next(estimate, frame.medianDb, frame.gainDb);
    }
    return estimate;
}

}  // namespace

TEST(NoiseFloor, FrameSequences) {
    for (const SequenceRow& row : kSequences) {
        SCOPED_TRACE(row.name);
        noise_floor::Estimate estimate =
            row.settledOn ? settled(*row.settledOn) : noise_floor::Estimate{};
        ASSERT_EQ(row.frames.size(), row.floors.size());
        for (size_t k = 0; k < row.frames.size(); ++k) {
            SCOPED_TRACE(k);
            estimate = noise_floor::next(estimate, row.frames[k].medianDb, row.frames[k].gainDb);
            EXPECT_NEAR(estimate.floorDb, row.floors[k], 1e-4f);
        }
    }
}

// Once a gain step has had its frames, a small move is smoothed again.
TEST(NoiseFloor, SmoothingResumesOnceTheGainHasSettled) {
    noise_floor::Estimate estimate = settled({-90.0f, 54.0});
    for (int k = 0; k < noise_floor::kSettleFrames; ++k) {
        estimate = noise_floor::next(estimate, -84.0f, 60.0);
    }
    EXPECT_FLOAT_EQ(estimate.floorDb, -84.0f);
    estimate = noise_floor::next(estimate, -83.0f, 60.0);
    EXPECT_FLOAT_EQ(estimate.floorDb, -83.95f);
}

namespace {

struct MedianRow {
    const char* name;
    std::vector<float> spectrum;
    std::optional<double> passbandFraction;
    std::optional<float> medianDb;
};

// 4096 bins of `elseDb`, with `db` on every 16th bin from the first: the bins a whole
// spectrum's floor is measured on.
std::vector<float> strided(float db, float elseDb) {
    std::vector<float> s(4096, elseDb);
    for (size_t k = 0; k < s.size(); k += 16) {
        s[k] = db;
    }
    return s;
}

// 4096 bins of `outsideDb`, `insideDb` within `half` bins either side of the middle.
std::vector<float> middle(float insideDb, float outsideDb, size_t half) {
    std::vector<float> s(4096, outsideDb);
    for (size_t k = 2048 - half; k < 2048 + half; ++k) {
        s[k] = insideDb;
    }
    return s;
}

std::vector<float> ramp() {
    std::vector<float> s(4096);
    for (size_t k = 0; k < s.size(); ++k) {
        s[k] = static_cast<float>(k / 16);
    }
    return s;
}

std::vector<float> withNaNs() {
    std::vector<float> s = strided(kNaN, -90.0f);
    for (size_t k = 0; k < 4096; k += 64) {
        s[k] = -90.0f;
    }
    return s;
}

const MedianRow kMedians[] = {
    {"whole_spectrum_every_16th_bin", strided(-90.0f, 0.0f),        std::nullopt, -90.0f},
    {"upper_middle_of_256_samples",   ramp(),         std::nullopt, 128.0f      },
 // A 600 kHz filter at 2.4 MS/s: its flat 80 % is the middle 0.2 of the band, 409 bins each
  // side; the noise outside it is cut by the filter's skirts.
    {"narrow_filter_keeps_its_flat_middle",                  middle(-90.0f,        -120.0f,         409),          0.2,       -90.0f},
    {"filter_wider_than_the_capture", strided(-90.0f, 0.0f),        1.6,          -90.0f},
    {"not_a_number_bins_left_out",    withNaNs(),     std::nullopt, -90.0f      },
    {"every_sampled_bin_not_a_number",                   strided(kNaN,        -90.0f), std::nullopt, std::nullopt},
    {"fewer_than_256_bins",         std::vector<float>(255,        -90.0f), std::nullopt, std::nullopt      },
    {"passband_without_a_number",                 strided(-90.0f,          0.0f), std::nan(""), std::nullopt      },
};

}  // namespace

TEST(NoiseFloor, FrameMedian) {
    for (const MedianRow& row : kMedians) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(noise_floor::frameMedian(row.spectrum, row.passbandFraction), row.medianDb);
    }
}
