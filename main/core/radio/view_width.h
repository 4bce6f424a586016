// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <optional>

#include <QString>

// The capture width; its rate is the receiver's sample rate. Stored in the radio settings by
// that rate.
enum class ViewWidth { narrow, wide, widest, full };

inline constexpr std::array<ViewWidth, 4> kAllViewWidths{ViewWidth::narrow, ViewWidth::wide,
                                                         ViewWidth::widest, ViewWidth::full};

// The receiver's sample rate for the width (S/s).
double captureRate(ViewWidth width);
// "2.4 MHz", "5.8 MHz", "7.7 MHz" or "12 MHz".
QString label(ViewWidth width);
// Exactly one of the four rates; none for any other value.
std::optional<ViewWidth> viewWidthFromRate(double rate);
