// SPDX-License-Identifier: MIT
#pragma once

// Strict readers for the activity file: a key that is missing, null or of the wrong type, a number
// that is not finite, or a date in another form fails the whole read (the callers return nullopt).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <nlohmann/json.hpp>

#include "core/radio/demod_mode.h"
#include "core/scanner/scan_time.h"

namespace activity_json {

using nlohmann::json;

// Thrown by the readers below and caught where a whole record or file is decoded.
struct DecodeError {};

const json& required(const json& obj, const char* key);
// Null or missing reads as absent.
const json* optional(const json& obj, const char* key);

double number(const json& v);  // finite JSON number
std::int64_t integer(const json& v);

// Counts that grow by one per sighting (samples, transmissions). A stored count is clamped to
// 0...kMaxCount instead of failing the file: a negative one would divide by zero in the running
// means, and one near the top of the range would overflow at the next increment.
inline constexpr std::int64_t kMaxCount = 1'000'000'000'000;
std::int64_t count(const json& v);
bool boolean(const json& v);
QString string(const json& v);
Timestamp date(const json& v);
DemodMode mode(const json& v);
std::vector<double> numbers(const json& v);  // array of finite numbers
const json& array(const json& v);
const json& object(const json& v);

// Thrown when a record holds a number JSON cannot carry (not finite); the file writer then
// refuses the whole save instead of writing null where a number belongs.
struct EncodeError {};

// A finite double as a JSON number (integral values without ".0"); throws EncodeError otherwise.
json finiteNumber(double v);
json finiteNumbers(const std::vector<double>& values);

inline json fromQString(const QString& s) {
    return s.toStdString();
}

}  // namespace activity_json
