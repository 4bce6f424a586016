// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "core/common/json_coding.h"

// The strict reading rules of the station's answers, on top of json_coding: a required key that
// is missing or null fails, an optional key that is missing or null is absent, a key of the wrong
// JSON type fails even when optional, and an array fails as a whole when one element fails.
// Every failure throws json_coding::JsonDecodeError naming the key.
namespace wire_decoding {

using Json = json_coding::Json;
using json_coding::JsonDecodeError;

// A JSON number without a fractional part that fits a signed 64-bit integer ("12" and "12.0"
// read as 12; "12.5" and 1e19 fail).
std::int64_t requireInteger(const Json& object, const char* key);
std::optional<std::int64_t> optionalInteger(const Json& object, const char* key);

// The value under a required key that must be an object / an array.
const Json& requireObject(const Json& object, const char* key);
const Json& requireArray(const Json& object, const char* key);
// None when missing or null; throws when present with another type.
const Json* optionalObject(const Json& object, const char* key);

// Arrays whose every element must have the type.
QStringList requireTextArray(const Json& object, const char* key);
std::vector<std::int64_t> requireIntegerArray(const Json& object, const char* key);
// Nulls stay as absent elements.
std::vector<std::optional<double>> requireOptionalNumberArray(const Json& object, const char* key);

// Decodes every element of the array under `key` with `decode` (which throws on a bad element).
template <typename Decode>
auto requireRecords(const Json& object, const char* key, Decode decode)
    -> std::vector<decltype(decode(std::declval<const Json&>()))> {
    const Json& array = requireArray(object, key);
    std::vector<decltype(decode(std::declval<const Json&>()))> out;
    out.reserve(array.size());
    for (const Json& element : array) {
        out.push_back(decode(element));
    }
    return out;
}

// Whether a JSON value is an integer by the rule of requireInteger.
std::optional<std::int64_t> integerValue(const Json& value);

}  // namespace wire_decoding
