// SPDX-License-Identifier: MIT
#include "core/scanner/scan_time.h"

#include <cmath>
#include <cstdio>

using namespace std::chrono;

// Converts between microsecond points in time, plain seconds and a fixed 20-character UTC text.
// Writing and then reading gives back the same time only for whole seconds in years 0 to 9999,
// since the text holds no fraction and four year digits.
Timestamp systemNow() {
    return time_point_cast<microseconds>(system_clock::now());
}

Timestamp distantPast() {
    return Timestamp{sys_days{year{1} / January / 1}.time_since_epoch()};
}

Timestamp addSeconds(Timestamp t, double s) {
    if (!std::isfinite(s)) {
        return t;
    }
    // Rounds to the nearest tick: 0.0000016 s adds 2 microseconds, where a bare cast would add 1.
    // A negative s steps back.
    return t + microseconds{static_cast<long long>(std::llround(s * 1e6))};
}

Timestamp fromUnixSeconds(double s) {
    return addSeconds(Timestamp{}, s);
}

std::string toIso8601(Timestamp t) {
    // Floor, not a cast: half a second before the epoch reads 1969-12-31T23:59:59Z, and secs - day
    // never goes negative.
    const auto secs = floor<seconds>(t);
    const auto day = floor<days>(secs);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> hms{secs - day};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    return buf;
}

namespace {

// Needs pos + n to lie within s, which the caller's length check ensures; out is written only on
// success.
bool digits(std::string_view s, size_t pos, size_t n, int& out) {
    int v = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') {
            return false;
        }
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

}  // namespace

std::optional<Timestamp> fromIso8601(std::string_view s) {
    // 2026-03-01T14:05:09Z
    if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':'
        || s[19] != 'Z') {
        return std::nullopt;
    }
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    if (!digits(s, 0, 4, y) || !digits(s, 5, 2, mo) || !digits(s, 8, 2, d) || !digits(s, 11, 2, h)
        || !digits(s, 14, 2, mi) || !digits(s, 17, 2, se)) {
        return std::nullopt;
    }
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)},
                             day{static_cast<unsigned>(d)}};
    // Digits alone would let 2026-02-30 or 24:00:00 through; a leap second, 23:59:60, is refused
    // too.
    if (!ymd.ok() || h > 23 || mi > 59 || se > 59) {
        return std::nullopt;
    }
    return Timestamp{sys_days{ymd}.time_since_epoch() + hours{h} + minutes{mi} + seconds{se}};
}
