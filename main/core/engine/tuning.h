// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

// Where the tuner's own centre goes relative to the wanted channel. The channel normally sits a
// quarter of the sample rate above the centre, clear of the centre's DC spike; near the tuner's
// gap it sits a quarter below; with the narrow IF filter it sits a fixed offset (40 to 135 kHz)
// from the centre inside a 200 or 600 kHz filter. Pure rules: the engine applies them.
namespace tuning {

// Whether the tuner covers a frequency (the driver's coverage test on the integer frequency).
using Coverage = std::function<bool(double hz)>;

// The tuner's lowest frequency: no centre is placed below it.
inline constexpr double kLowestCenterHz = 100'000.0;

// The integers the driver takes: whole hertz (NaN and negative values become 0, values too large
// the largest) and whole decibels held within ±1000 (NaN becomes 0).
std::uint64_t driverHz(double hz);
std::int32_t driverGainDb(double db);

struct NarrowPlan {
    double offsetHz;  // distance of the channel from the centre
    double filterHz;  // the IF filter that holds both
    bool operator==(const NarrowPlan&) const = default;
};

// The narrow-filter plan for a channel of `bandwidthHz` at capture rate `rateSps`, from the
// driver's IF filter widths (ascending). None when the narrow filter is off, while replaying,
// or when the first filter wide enough is not narrower than the capture.
std::optional<NarrowPlan> narrowPlan(bool narrowFilter, bool replaying, double bandwidthHz,
                                     double rateSps, std::span<const double> filtersHz);

// Whether the current centre can stay for a channel `frequencyHz` (not forced): the channel is at
// least 30 kHz off the centre and its far edge stays inside the usable band (84 % of the half band,
// or inside the planned filter less a 10 kHz margin).
bool centerHolds(double frequencyHz, double centerHz, double bandwidthHz, double rateSps,
                 const std::optional<NarrowPlan>& plan);

// A new centre for the channel: below it by a quarter of the rate (or the plan's offset), or
// above when the tuner does not cover below but covers above; never under 100 kHz.
double newCenter(double frequencyHz, double rateSps, const std::optional<NarrowPlan>& plan,
                 const Coverage& covers);

}  // namespace tuning
