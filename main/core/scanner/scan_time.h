// SPDX-License-Identifier: MIT
#pragma once

// Points in time for the scanner and the activity model. Microsecond ticks since the Unix epoch
// keep sub-second precision in memory and still reach back to year 1 (the "distant past" of a
// band picture that was never measured); the activity file keeps whole seconds.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

using Timestamp = std::chrono::sys_time<std::chrono::microseconds>;

// Wall-clock source; injected so tests decide what "now" is.
using WallClock = std::function<Timestamp()>;

Timestamp systemNow();

// The earliest time the model uses: 0001-01-01T00:00:00Z.
Timestamp distantPast();

// b - a in seconds.
inline double secondsBetween(Timestamp a, Timestamp b) {
    return std::chrono::duration<double>(b - a).count();
}

// t + s seconds, rounded to the microsecond; a non-finite s leaves t unchanged.
Timestamp addSeconds(Timestamp t, double s);

// Unix seconds as a point in time (tests and fixtures).
Timestamp fromUnixSeconds(double s);

// ISO 8601 internet date-time in UTC, whole seconds (fraction dropped towards the past), "Z".
std::string toIso8601(Timestamp t);

// Reads exactly the form toIso8601 writes ("YYYY-MM-DDTHH:MM:SSZ"); anything else is nullopt.
std::optional<Timestamp> fromIso8601(std::string_view text);
