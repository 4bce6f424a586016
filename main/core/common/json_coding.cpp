// SPDX-License-Identifier: MIT
#include "core/common/json_coding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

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

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The elements of an array that does not parse whole. Each element is parsed only up to the end
// of its first complete value, so what follows a whole element (a missing comma, a spoiled
// closing bracket) never costs it. After a value that does not parse, or anything but a comma
// after one, reading starts again at the next '{': the stores' arrays hold objects, and the next
// whole one is found wherever the damage ends. For the same reason an element that opens with
// '[' is damage: taken as a value, a stray '[' before an object would reach to the array's own
// closing bracket and take every object after it along.
//
// Finding where a value ends follows brackets and texts from its first byte. Every bracket met on
// the way learns where it closes (or that it never does), so text after a damage is followed
// about once, not again from every '{' in it. A value nested deeper than any record is taken as
// damage, and a budget of work a few times the size of the input bounds what even a hostile file
// can cost.
class DamagedArrayReader {
public:
    explicit DamagedArrayReader(const QByteArray& bytes)
        : m_data(bytes.constData()), m_size(bytes.size()), m_budget(16 * m_size + 65'536) {}

    std::vector<Json> read() {
        std::vector<Json> elements;
        qsizetype i = skipSpace(0);
        i = i < m_size && m_data[i] == '[' ? i + 1 : nextObject(i);
        while (m_work <= m_budget) {
            i = skipSpace(i);
            if (i >= m_size || closesTheArray(i)) {
                break;
            }
            const std::optional<qsizetype> end = m_data[i] == '[' ? std::nullopt : valueEnd(i);
            std::optional<Json> element = end ? parseSpan(i, *end) : std::nullopt;
            if (!element) {
                i = nextObject(i + 1);
                continue;
            }
            elements.push_back(std::move(*element));
            i = skipSpace(*end);
            if (i < m_size && m_data[i] == ',') {
                ++i;
            } else if (i < m_size && !closesTheArray(i)) {
                i = nextObject(i);
            }
        }
        return elements;
    }

private:
    static constexpr qsizetype kNeverCloses = -1;
    static constexpr size_t kMaxDepth = 64;

    qsizetype skipSpace(qsizetype i) const {
        while (i < m_size && isSpace(m_data[i])) {
            ++i;
        }
        return i;
    }

    // A ']' with nothing but white space after it.
    bool closesTheArray(qsizetype i) const {
        return m_data[i] == ']' && skipSpace(i + 1) == m_size;
    }

    qsizetype nextObject(qsizetype from) const {
        const void* found =
            from < m_size ? std::memchr(m_data + from, '{', size_t(m_size - from)) : nullptr;
        return found ? static_cast<const char*>(found) - m_data : m_size;
    }

    // One past the end of the value that starts at `start`; none when it does not end. A
    // number or a word ends only where something follows it: a cut-off end could have shortened
    // it.
    std::optional<qsizetype> valueEnd(qsizetype start) {
        const char first = m_data[start];
        if (first == '{' || first == '[') {
            return bracketEnd(start);
        }
        if (first == '"') {
            for (qsizetype i = start + 1; i < m_size; ++i) {
                if (m_data[i] == '\\') {
                    ++i;
                } else if (m_data[i] == '"') {
                    m_work += i - start;
                    return i + 1;
                }
            }
            m_work += m_size - start;
            return std::nullopt;
        }
        for (qsizetype i = start; i < m_size; ++i) {
            const char c = m_data[i];
            if (isSpace(c) || c == ',' || c == ']' || c == '}') {
                m_work += i - start;
                return i > start ? std::optional<qsizetype>(i) : std::nullopt;
            }
        }
        m_work += m_size - start;
        return std::nullopt;
    }

    // One past the bracket that closes the one at `start`; none when a bracket of the other kind
    // or the end of the input comes first.
    std::optional<qsizetype> bracketEnd(qsizetype start) {
        if (const auto known = m_ends.find(start); known != m_ends.end()) {
            return known->second == kNeverCloses ? std::nullopt
                                                 : std::optional<qsizetype>(known->second);
        }
        std::vector<qsizetype> open;
        bool inText = false;
        qsizetype i = start;
        for (; i < m_size; ++i) {
            const char c = m_data[i];
            if (inText) {
                if (c == '\\') {
                    ++i;
                } else if (c == '"') {
                    inText = false;
                }
            } else if (c == '"') {
                inText = true;
            } else if (c == '{' || c == '[') {
                if (const auto known = m_ends.find(i); known != m_ends.end()) {
                    if (known->second == kNeverCloses) {
                        break;
                    }
                    i = known->second - 1;
                } else if (open.size() < kMaxDepth) {
                    open.push_back(i);
                } else {
                    break;
                }
            } else if (c == '}' || c == ']') {
                if ((c == '}') != (m_data[open.back()] == '{')) {
                    break;
                }
                m_ends[open.back()] = i + 1;
                open.pop_back();
                if (open.empty()) {
                    m_work += i + 1 - start;
                    return i + 1;
                }
            }
        }
        m_work += std::min(i, m_size) - start;
        for (const qsizetype bracket : open) {
            m_ends[bracket] = kNeverCloses;
        }
        return std::nullopt;
    }

    std::optional<Json> parseSpan(qsizetype start, qsizetype end) {
        m_work += end - start;
        Json value = Json::parse(m_data + start, m_data + end, nullptr, false);
        if (value.is_discarded()) {
            return std::nullopt;
        }
        return value;
    }

    const char* m_data;
    qsizetype m_size;
    std::unordered_map<qsizetype, qsizetype> m_ends;  // an opening bracket: one past its close
    qsizetype m_work = 0;
    qsizetype m_budget;
};

}  // namespace

ArrayElements parseArrayElements(const QByteArray& bytes) {
    ArrayElements result;
    if (std::optional<Json> whole = parse(bytes)) {
        if (whole->is_array()) {
            result.elements.assign(whole->begin(), whole->end());
            result.whole = true;
        }
        return result;
    }
    result.elements = DamagedArrayReader(bytes).read();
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
