// SPDX-License-Identifier: MIT
#include "core/common/json_coding.h"

#include <algorithm>
#include <cmath>

namespace json_coding {

namespace {

std::string describe(const char* key, const char* problem) {
    return std::string("key \"") + key + "\": " + problem;
}

// Unix time of 2001-01-01 00:00:00 UTC.
constexpr double kReferenceDateUnixSeconds = 978'307'200.0;

}  // namespace

Json number(double value) {
    constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53
    if (!std::isfinite(value)) {
        return nullptr;
    }
    if (value == std::trunc(value) && std::fabs(value) < kExactIntegerLimit) {
        return static_cast<std::int64_t>(value);
    }
    return value;
}

const Json& require(const Json& object, const char* key) {
    if (!object.is_object()) {
        throw JsonDecodeError(describe(key, "enclosing value is not an object"));
    }
    const auto it = object.find(key);
    if (it == object.end()) {
        throw JsonDecodeError(describe(key, "missing"));
    }
    return *it;
}

double requireNumber(const Json& object, const char* key) {
    const Json& value = require(object, key);
    if (!value.is_number()) {
        throw JsonDecodeError(describe(key, "not a number"));
    }
    return value.get<double>();
}

bool requireBool(const Json& object, const char* key) {
    const Json& value = require(object, key);
    if (!value.is_boolean()) {
        throw JsonDecodeError(describe(key, "not a Boolean"));
    }
    return value.get<bool>();
}

QString requireString(const Json& object, const char* key) {
    const Json& value = require(object, key);
    if (!value.is_string()) {
        throw JsonDecodeError(describe(key, "not a text"));
    }
    return QString::fromStdString(value.get_ref<const std::string&>());
}

namespace {
const Json* findOptional(const Json& object, const char* key) {
    if (!object.is_object()) {
        throw JsonDecodeError(describe(key, "enclosing value is not an object"));
    }
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}
}  // namespace

std::optional<double> optionalNumber(const Json& object, const char* key) {
    const Json* value = findOptional(object, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_number()) {
        throw JsonDecodeError(describe(key, "not a number"));
    }
    return value->get<double>();
}

std::optional<bool> optionalBool(const Json& object, const char* key) {
    const Json* value = findOptional(object, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        throw JsonDecodeError(describe(key, "not a Boolean"));
    }
    return value->get<bool>();
}

std::optional<QString> optionalString(const Json& object, const char* key) {
    const Json* value = findOptional(object, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        throw JsonDecodeError(describe(key, "not a text"));
    }
    return QString::fromStdString(value->get_ref<const std::string&>());
}

void expectObject(const Json& value, const char* what) {
    if (!value.is_object()) {
        throw JsonDecodeError(std::string(what) + ": not an object");
    }
}

void expectArray(const Json& value, const char* what) {
    if (!value.is_array()) {
        throw JsonDecodeError(std::string(what) + ": not an array");
    }
}

Json string(const QString& text) {
    return text.toStdString();
}

std::optional<Json> parse(const QByteArray& bytes) {
    Json value = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

ArrayElements parseArrayElements(const QByteArray& bytes) {
    ArrayElements result;
    if (std::optional<Json> whole = parse(bytes)) {
        if (whole->is_array()) {
            result.elements.assign(whole->begin(), whole->end());
            result.whole = true;
        }
        return result;
    }
    // Not valid JSON: split the top-level array by hand and parse each element on its own, so a
    // cut-off end or one mangled element costs only that element. Strings are followed (with
    // their escapes) so that brackets and commas inside them do not count.
    const qsizetype n = bytes.size();
    const auto skipSpace = [&](qsizetype i) {
        while (i < n
               && (bytes[i] == ' ' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == '\t')) {
            ++i;
        }
        return i;
    };
    qsizetype i = skipSpace(0);
    if (i >= n || bytes[i] != '[') {
        return result;
    }
    ++i;
    while (true) {
        i = skipSpace(i);
        if (i >= n || bytes[i] == ']') {
            break;
        }
        const qsizetype start = i;
        int depth = 0;
        bool inString = false;
        for (; i < n; ++i) {
            const char c = bytes[i];
            if (inString) {
                if (c == '\\') {
                    ++i;
                } else if (c == '"') {
                    inString = false;
                }
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0) {
                    break;
                }
                --depth;
            } else if (c == ',' && depth == 0) {
                break;
            }
        }
        if (std::optional<Json> element = parse(bytes.mid(start, std::min(i, n) - start))) {
            result.elements.push_back(std::move(*element));
        }
        if (i >= n || bytes[i] != ',') {
            break;
        }
        ++i;
    }
    return result;
}

QByteArray dumpCompact(const Json& value) {
    return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QByteArray dumpPretty(const Json& value, int indent) {
    return QByteArray::fromStdString(
        value.dump(indent, ' ', false, Json::error_handler_t::replace));
}

double secondsSinceReferenceDate(const QDateTime& date) {
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 - kReferenceDateUnixSeconds;
}

std::optional<QDateTime> dateFromReferenceSeconds(double seconds) {
    // Keep to ±10,000 years so the millisecond count fits comfortably in 64 bits.
    constexpr double kLimitSeconds = 10'000.0 * 366.0 * 86'400.0;
    if (!std::isfinite(seconds) || std::fabs(seconds) > kLimitSeconds) {
        return std::nullopt;
    }
    const double ms = std::round((seconds + kReferenceDateUnixSeconds) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::UTC);
}

}  // namespace json_coding
