// SPDX-License-Identifier: MIT
#include "core/common/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Room for "%.60f" of the largest double (309 digits before the point).
constexpr size_t kBufferSize = 400;

// Both callers clamp the precision to at most 60, so the longest result is a sign, 309 digits, a
// point and 60 decimals: 371 characters, which fits the buffer. If the conversion fails all the
// same, the text is empty.
std::string toChars(double value, std::chars_format format, int precision) {
    char buffer[kBufferSize];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    if (result.ec != std::errc()) {
        return {};
    }
    // std::to_chars writes no terminating zero, so the end of the text comes from the returned
    // pointer.
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string fixedChars(double value, int decimals) {
    // Out-of-range requests are pulled in, not refused: -3 decimals gives 0 and 75 gives 60.
    return toChars(value, std::chars_format::fixed, std::clamp(decimals, 0, 60));
}

QString formatFixed(double value, int decimals) {
    return QString::fromLatin1(fixedChars(value, decimals));
}

std::string generalChars(double value, int significant) {
    // The lower bound is 1 because a number needs at least one significant digit. With 3 digits
    // 104900000 becomes "1.05e+08"; with 9 it stays "104900000".
    return toChars(value, std::chars_format::general, std::clamp(significant, 1, 60));
}

QString formatGeneral(double value, int significant) {
    return QString::fromLatin1(generalChars(value, significant));
}

std::string shortestChars(double value) {
    constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53
    char buffer[kBufferSize];
    std::to_chars_result result;
    // Integral values go through the integer overload because the floating one picks whichever
    // notation is shorter: 100000 would come out as "1e+05". Below 2^53 the cast to 64 bits is
    // exact.
    if (std::isfinite(value) && value == std::trunc(value)
        && std::fabs(value) < kExactIntegerLimit) {
        result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(value));
    } else {
        // Without a precision, std::to_chars writes the fewest digits that read back as the same
        // double. Infinities and NaN also come here and give "inf" or "nan", which parseNumber
        // does not accept back.
        result = std::to_chars(buffer, buffer + sizeof buffer, value);
    }
    if (result.ec != std::errc()) {
        return {};
    }
    return std::string(buffer, result.ptr);
}

QString formatShortest(double value) {
    return QString::fromLatin1(shortestChars(value));
}

std::optional<double> parseNumber(std::string_view text) {
    // std::from_chars reads a leading "-" but not a "+", so the plus is removed by hand. Once it
    // is gone, a second sign must be refused here, or "+-1" would be read as -1.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // "+-1" and "++1" are not numbers.
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
            return std::nullopt;
        }
    }
    // Catches an empty text and also a lone "+", which is empty by now.
    if (text.empty()) {
        return std::nullopt;
    }
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, std::chars_format::general);
    // Each test refuses something different: the error code covers text with no number and
    // overflow such as "1e999", the end pointer covers trailing text ("12 kHz" stops after "12"),
    // and the last one covers "inf" and "nan", which std::from_chars does read.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseNumber(const QString& text) {
    // Anything outside ASCII cannot be part of a number; toLatin1 would turn it into '?'.
    for (QChar c : text) {
        if (c.unicode() > 0x7f) {
            return std::nullopt;
        }
    }
    // Kept in a named variable because the view below points into its bytes.
    const QByteArray bytes = text.toLatin1();
    return parseNumber(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

std::optional<double> parseNumber(std::string_view text, double minimum, double maximum) {
    const std::optional<double> value = parseNumber(text);
    // Written as "not inside the range", so a NaN bound or a minimum above the maximum refuses
    // every value.
    if (!value || !(*value >= minimum && *value <= maximum)) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseNumber(const QString& text, double minimum, double maximum) {
    const std::optional<double> value = parseNumber(text);
    if (!value || !(*value >= minimum && *value <= maximum)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> parseInteger(std::string_view text, std::int64_t minimum,
                                         std::int64_t maximum) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
            return std::nullopt;
        }
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, 10);
    // A fraction is refused by the end pointer: "1.5" stops at the point. "9223372036854775808",
    // one more than 64 bits hold, is refused by the error code before the bounds matter.
    if (result.ec != std::errc() || result.ptr != end || value < minimum || value > maximum) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> roundToInt64(double value) {
    const double rounded = std::round(value);
    // 2^63 is exactly representable; every double below it converts without overflow.
    constexpr double kLimit = 9223372036854775808.0;
    // NaN fails both comparisons and so gives none. The lower limit is included because -2^63 is
    // itself a valid result; the upper one is one past the largest.
    if (!(rounded >= -kLimit && rounded < kLimit)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(rounded);
}

std::int64_t roundClamped(double value, std::int64_t minimum, std::int64_t maximum,
                          std::int64_t ifNaN) {
    if (std::isnan(value)) {
        return ifNaN;
    }
    const std::optional<std::int64_t> rounded = roundToInt64(value);
    // NaN has already returned, so none here means the value is beyond 64 bits and its sign picks
    // the bound: 1e20 gives the maximum, minus infinity the minimum.
    if (!rounded) {
        return value < 0 ? minimum : maximum;
    }
    // Rounding comes before clamping, so 7.6 within [0, 5] becomes 8 and then 5. std::clamp needs
    // minimum <= maximum.
    return std::clamp(*rounded, minimum, maximum);
}
