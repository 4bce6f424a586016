// SPDX-License-Identifier: MIT
#include "core/common/json_coding.h"

#include <cmath>

namespace json_coding {

namespace {

// Carries values between bytes, JSON trees and Qt or plain C++ types. On the way in, parse()
// builds the tree and answers nullopt for bytes it can't read; the expect, require and optional
// functions then check types and throw JsonDecodeError with the key or the caller's label in its
// text. On the way out, number() and string() make values and the dump functions write them. Dates
// travel as seconds counted from the start of 2001, UTC.
std::string describe(const char* key, const char* problem) {
    return std::string("key \"") + key + "\": " + problem;
}

// Unix time of 2001-01-01 00:00:00 UTC.
constexpr double kReferenceDateUnixSeconds = 978'307'200.0;

}  // namespace

// NaN and the infinities become null, since JSON has no form for them. Whole values are stored as
// integers, so 3.0 is written 3 and 2.5 stays a double.
Json number(double value) {
    constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53
    if (!std::isfinite(value)) {
        return nullptr;
    }
    // The limit also keeps the cast within int64 range; 2^53 itself and larger values stay
    // doubles.
    if (value == std::trunc(value) && std::fabs(value) < kExactIntegerLimit) {
        return static_cast<std::int64_t>(value);
    }
    return value;
}

// The reference points into `object`, which must outlive it. A null member counts as present here,
// so it is the typed callers that reject it.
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
// An absent key and an explicit null both give nullptr, but an enclosing value that is no object
// still throws. The pointer is into `object`.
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

// Only a missing or null member gives nullopt; a text such as "5" throws instead of passing for
// absent.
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

namespace {

// nlohmann's own reader, stopped when the nesting passes kMaxDepth: a file of two million '['
// built two million nested arrays before it failed at the end (2.5 s), and no store nests deeper
// than a few levels.
class DepthLimitedReader {
public:
    static constexpr size_t kMaxDepth = 512;

    // `false` turns the builder's exceptions off, so a syntax error comes back as a false return.
    // The tree is built in `result`, which must outlive the reader.
    explicit DepthLimitedReader(Json& result) : m_dom(result, false) {}

    bool null() { return m_dom.null(); }
    bool boolean(bool value) { return m_dom.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return m_dom.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return m_dom.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        return m_dom.number_float(value, text);
    }
    bool string(Json::string_t& value) { return m_dom.string(value); }
    bool binary(Json::binary_t& value) { return m_dom.binary(value); }
    bool start_object(std::size_t elements) {
        // Counts before comparing: level 512 is accepted, and level 513 returns false without
        // reaching m_dom, which ends the parse. Arrays share the same counter.
        return ++m_depth <= kMaxDepth && m_dom.start_object(elements);
    }
    bool key(Json::string_t& value) { return m_dom.key(value); }
    bool end_object() {
        --m_depth;
        return m_dom.end_object();
    }
    bool start_array(std::size_t elements) {
        return ++m_depth <= kMaxDepth && m_dom.start_array(elements);
    }
    bool end_array() {
        --m_depth;
        return m_dom.end_array();
    }
    // A template because the parser reports errors of more than one exception type, such as bad
    // syntax and a number out of range.
    template <typename Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
        return m_dom.parse_error(position, token, error);
    }

private:
    // From the library's internal `detail` namespace, so a library update may change it.
    nlohmann::detail::json_sax_dom_parser<Json> m_dom;
    size_t m_depth = 0;
};

}  // namespace

std::optional<Json> parse(const QByteArray& bytes) {
    Json value;
    DepthLimitedReader reader(value);
    // False for bad syntax, empty input, text after the value or too deep nesting; whatever was
    // built by then is dropped. The text "null" succeeds and gives a null Json.
    if (!Json::sax_parse(bytes.constBegin(), bytes.constEnd(), &reader)) {
        return std::nullopt;
    }
    return value;
}

QByteArray dumpCompact(const Json& value) {
    // Indent -1 writes everything on one line. `replace` puts U+FFFD for invalid UTF-8, where the
    // default handler would throw.
    return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QByteArray dumpPretty(const Json& value, int indent) {
    return QByteArray::fromStdString(
        value.dump(indent, ' ', false, Json::error_handler_t::replace));
}

// Dates before 2001 come out negative; 978307201500 ms since the Unix epoch gives 1.5.
double secondsSinceReferenceDate(const QDateTime& date) {
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 - kReferenceDateUnixSeconds;
}

std::optional<QDateTime> dateFromReferenceSeconds(double seconds) {
    // Keep to ±10,000 years so the millisecond count fits comfortably in 64 bits.
    constexpr double kLimitSeconds = 10'000.0 * 366.0 * 86'400.0;
    // Must precede the cast below, which is undefined for NaN or a value beyond 64 bits.
    if (!std::isfinite(seconds) || std::fabs(seconds) > kLimitSeconds) {
        return std::nullopt;
    }
    // Rounds because the sum may land just under a whole millisecond, and the cast alone would
    // then lose one.
    const double ms = std::round((seconds + kReferenceDateUnixSeconds) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::UTC);
}

}  // namespace json_coding
