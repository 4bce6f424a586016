// SPDX-License-Identifier: MIT
#include "core/station/float_text.h"

#include <charconv>
#include <cmath>
#include <string>

// Formats a double by handling non-finite values and zero first, then letting std::to_chars pick
// the shortest digits in fixed or exponent notation.
QString floatText(double value) {
    if (std::isnan(value)) {
        return QStringLiteral("nan");
    }
    if (std::isinf(value)) {
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    }
    if (value == 0.0) {
        // -0.0 equals 0.0, so only the sign bit tells them apart.
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    }
    char buffer[64];
    const double magnitude = std::fabs(value);
    const bool exponent = magnitude >= 1e16 || magnitude < 1e-4;
    // Shortest round-trip digits in either notation; scientific gives "1e+16", "1.5e-05".
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value,
                      exponent ? std::chars_format::scientific : std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    // Fixed notation writes 5.0 as "5", which becomes "5.0" here; 2.25 already has its point and
    // stays.
    if (!exponent && text.find('.') == std::string::npos) {
        text += ".0";
    }
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
