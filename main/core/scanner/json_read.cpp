// SPDX-License-Identifier: MIT
#include "core/scanner/json_read.h"

#include <algorithm>
#include <cmath>

#include "core/common/json_coding.h"

namespace activity_json {

// Converts between JSON values and C++ types for the activity file, throwing an empty DecodeError
// or EncodeError at the first value it cannot accept; count alone adjusts a value instead. Callers
// pick a member with required or optional and hand it to a typed reader, so a failure at any depth
// unwinds to whoever catches it. The references and pointers handed back point into the caller's
// JSON tree, which must outlive them.
json finiteNumber(double v) {
    if (!std::isfinite(v)) {
        throw EncodeError{};
    }
    return json_coding::number(v);
}

json finiteNumbers(const std::vector<double>& values) {
    json out = json::array();
    for (double v : values) {
        out.push_back(finiteNumber(v));
    }
    return out;
}

const json& required(const json& obj, const char* key) {
    const json* v = optional(obj, key);
    if (!v) {
        throw DecodeError{};
    }
    return *v;
}

const json* optional(const json& obj, const char* key) {
    // Throws even for an optional key: absence is accepted only inside a real object.
    if (!obj.is_object()) {
        throw DecodeError{};
    }
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

double number(const json& v) {
    if (!v.is_number()) {
        throw DecodeError{};
    }
    // Integers pass is_number too, so 7 reads as 7.0; beyond 2^53 they may round here.
    const double d = v.get<double>();
    if (!std::isfinite(d)) {
        throw DecodeError{};
    }
    return d;
}

std::int64_t integer(const json& v) {
    // Unsigned values come first because is_number_integer is true for them as well: without this
    // branch 2^63 would wrap to a negative number instead of failing.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) {
            throw DecodeError{};
        }
        return static_cast<std::int64_t>(u);
    }
    if (!v.is_number_integer()) {
        throw DecodeError{};
    }
    return v.get<std::int64_t>();
}

std::int64_t count(const json& v) {
    // integer runs before the clamp, so 3.0 or 2^63 still throws, while -5 becomes 0.
    return std::clamp<std::int64_t>(integer(v), 0, kMaxCount);
}

bool boolean(const json& v) {
    if (!v.is_boolean()) {
        throw DecodeError{};
    }
    return v.get<bool>();
}

QString string(const json& v) {
    if (!v.is_string()) {
        throw DecodeError{};
    }
    return QString::fromStdString(v.get_ref<const std::string&>());
}

Timestamp date(const json& v) {
    if (!v.is_string()) {
        throw DecodeError{};
    }
    const auto t = fromIso8601(v.get_ref<const std::string&>());
    if (!t) {
        throw DecodeError{};
    }
    return *t;
}

DemodMode mode(const json& v) {
    if (!v.is_string()) {
        throw DecodeError{};
    }
    const auto m = DemodMode::fromRawValue(std::string_view(v.get_ref<const std::string&>()));
    if (!m) {
        throw DecodeError{};
    }
    return *m;
}

std::vector<double> numbers(const json& v) {
    std::vector<double> out;
    // array throws before the loop runs; without it, an object's member values would be walked as
    // if they were elements.
    out.reserve(array(v).size());
    for (const json& e : v) {
        out.push_back(number(e));
    }
    return out;
}

const json& array(const json& v) {
    if (!v.is_array()) {
        throw DecodeError{};
    }
    return v;
}

const json& object(const json& v) {
    if (!v.is_object()) {
        throw DecodeError{};
    }
    return v;
}

}  // namespace activity_json
