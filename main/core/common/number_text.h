// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

// Locale-independent number text. Once a QCoreApplication exists, printf and strtod follow the
// user's locale ("104,9" under de_DE); file names, JSON and every number shown to the user must
// not, so all of them go through these functions. The formatting is exactly C's printf in the
// "C" locale ("%.*f", "%.*g"), including its rounding of the binary value.

// "%.*f": fixed notation with `decimals` digits after the point (0 to 60).
std::string fixedChars(double value, int decimals);
QString formatFixed(double value, int decimals);

// "%.*g": `significant` significant digits (1 to 60), trailing zeros removed.
std::string generalChars(double value, int significant);
QString formatGeneral(double value, int significant);

// The shortest text that reads back as the same double, without an exponent for integral values
// below 2^53 ("104900000", "0.6", "1e-07").
std::string shortestChars(double value);
QString formatShortest(double value);

// Reads a whole text as a finite number: an optional leading "+" or "-", then digits with an
// optional "." fraction and optional exponent. No surrounding spaces, no hexadecimal, and no
// "inf"/"nan" (nor anything that overflows a double). Returns none for any other text.
std::optional<double> parseNumber(std::string_view text);
std::optional<double> parseNumber(const QString& text);
// As above, and within [minimum, maximum].
std::optional<double> parseNumber(std::string_view text, double minimum, double maximum);
std::optional<double> parseNumber(const QString& text, double minimum, double maximum);

// Reads a whole text as a decimal integer with an optional sign, within [minimum, maximum].
std::optional<std::int64_t> parseInteger(std::string_view text, std::int64_t minimum = INT64_MIN,
                                         std::int64_t maximum = INT64_MAX);

// Rounds halves away from zero and converts, which for a NaN or out-of-range double is undefined
// behaviour when done with a plain cast. Returns none for those.
std::optional<std::int64_t> roundToInt64(double value);
// As above but clamps into [minimum, maximum]; a NaN gives `ifNaN`.
std::int64_t roundClamped(double value, std::int64_t minimum, std::int64_t maximum,
                          std::int64_t ifNaN);
