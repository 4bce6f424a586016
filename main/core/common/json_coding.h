// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

// Strict JSON coding for the program's records. Decoding a record reads every required key with
// the exact JSON type (a boolean is not a number, a number is not a text) and throws
// JsonDecodeError otherwise, so a record with one bad key does not decode at all. Optional keys
// may be missing or null.
namespace json_coding {

using Json = nlohmann::json;

class JsonDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A double as a JSON number that prints without ".0" when it is integral ("104900000", not
// "104900000.0"), as the stored files have always had it. Non-finite values become null, since
// JSON has no form for them (and then fail to decode as a number).
Json number(double value);

const Json& require(const Json& object, const char* key);
double requireNumber(const Json& object, const char* key);
bool requireBool(const Json& object, const char* key);
QString requireString(const Json& object, const char* key);
std::optional<double> optionalNumber(const Json& object, const char* key);
std::optional<bool> optionalBool(const Json& object, const char* key);
std::optional<QString> optionalString(const Json& object, const char* key);
// Throws unless the value is a JSON object / array.
void expectObject(const Json& value, const char* what);
void expectArray(const Json& value, const char* what);

Json string(const QString& text);

// Parses bytes; none for anything that is not JSON, or that nests more than 512 levels deep (never
// throws).
std::optional<Json> parse(const QByteArray& bytes);
// Compact text, "." as decimal point whatever the locale; invalid UTF-8 is replaced, not thrown.
QByteArray dumpCompact(const Json& value);
QByteArray dumpPretty(const Json& value, int indent = 2);

// Dates as seconds since 2001-01-01 00:00:00 UTC, the form the stored files use. Millisecond
// precision (QDateTime's); the text keeps sub-millisecond digits as written.
double secondsSinceReferenceDate(const QDateTime& date);
// None for a non-finite value or one beyond the range of dates.
std::optional<QDateTime> dateFromReferenceSeconds(double seconds);

}  // namespace json_coding
