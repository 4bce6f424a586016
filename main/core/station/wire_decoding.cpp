// SPDX-License-Identifier: MIT
#include "core/station/wire_decoding.h"

#include <cmath>
#include <limits>
#include <string>

namespace wire_decoding {

namespace {

// Reads typed values out of JSON objects and throws an error naming the key when one does not fit.
// Lookups go through present(), which gives a null pointer for a missing key and for a null alike;
// the require functions turn that into a failure, the optional ones into an absent result.
// integerValue() holds the one rule for integers, shared by single values and array elements.
[[noreturn]] void fail(const char* key, const char* problem) {
    throw JsonDecodeError(std::string("key \"") + key + "\": " + problem);
}

// The container is checked first because find() on a JSON value that is not an object just gives
// end(), which would pass for a missing key.
const Json* present(const Json& object, const char* key) {
    json_coding::expectObject(object, key);
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

}  // namespace

std::optional<std::int64_t> integerValue(const Json& value) {
    // Tested before is_number_integer(), which is true for unsigned values too:
    // 9223372036854775808 would then be converted to a negative number instead of being refused
    // here.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(v);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    // 1e3 arrives as a float and gives 1000. An integer literal too large for 64 bits is also
    // parsed as a float, and the range test refuses it.
    if (value.is_number_float()) {
        const double v = value.get<double>();
        // [-2^63, 2^63): both ends are exact doubles, so the cast below is defined.
        if (std::isfinite(v) && v == std::trunc(v) && v >= -9223372036854775808.0
            && v < 9223372036854775808.0) {
            return static_cast<std::int64_t>(v);
        }
    }
    return std::nullopt;
}

std::int64_t requireInteger(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) {
        fail(key, "missing");
    }
    const auto v = integerValue(*value);
    if (!v) {
        fail(key, "not an integer");
    }
    return *v;
}

std::optional<std::int64_t> optionalInteger(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) {
        return std::nullopt;
    }
    const auto v = integerValue(*value);
    if (!v) {
        fail(key, "not an integer");
    }
    return v;
}

// The result refers into `object` and is not a copy, so the caller must keep that JSON alive and
// unchanged while using it.
const Json& requireObject(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) {
        fail(key, "missing");
    }
    if (!value->is_object()) {
        fail(key, "not an object");
    }
    return *value;
}

const Json& requireArray(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) {
        fail(key, "missing");
    }
    if (!value->is_array()) {
        fail(key, "not an array");
    }
    return *value;
}

const Json* optionalObject(const Json& object, const char* key) {
    const Json* value = present(object, key);
    // A null pointer passes through as "absent"; only a value that is there can have the wrong
    // type.
    if (value && !value->is_object()) {
        fail(key, "not an object");
    }
    return value;
}

QStringList requireTextArray(const Json& object, const char* key) {
    QStringList out;
    for (const Json& element : requireArray(object, key)) {
        if (!element.is_string()) {
            fail(key, "an element is not a text");
        }
        out.push_back(QString::fromStdString(element.get_ref<const std::string&>()));
    }
    return out;
}

std::vector<std::int64_t> requireIntegerArray(const Json& object, const char* key) {
    std::vector<std::int64_t> out;
    const Json& array = requireArray(object, key);
    out.reserve(array.size());
    for (const Json& element : array) {
        const auto v = integerValue(element);
        if (!v) {
            // Throwing discards the elements gathered so far, so a caller never sees a partial
            // list.
            fail(key, "an element is not an integer");
        }
        out.push_back(*v);
    }
    return out;
}

std::vector<std::optional<double>> requireOptionalNumberArray(const Json& object, const char* key) {
    std::vector<std::optional<double>> out;
    const Json& array = requireArray(object, key);
    out.reserve(array.size());
    for (const Json& element : array) {
        // An absent element keeps its slot, so positions still match the array: [1, null, 2.5]
        // gives 1.0, none, 2.5.
        if (element.is_null()) {
            out.emplace_back(std::nullopt);
        } else if (element.is_number()) {
            out.emplace_back(element.get<double>());
        } else {
            fail(key, "an element is not a number");
        }
    }
    return out;
}

}  // namespace wire_decoding
