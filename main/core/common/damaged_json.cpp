// SPDX-License-Identifier: MIT
#include "core/common/damaged_json.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

namespace json_coding {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The bytes of a number or of true, false and null.
bool isWordByte(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+'
           || c == '-' || c == '.';
}

bool has(const RecordKind& kind, std::string_view key) {
    return std::any_of(kind.keys.begin(), kind.keys.end(),
                       [key](const std::string& k) { return k == key; });
}

const RecordKind::Nested* nestedNamed(const RecordKind& kind, std::string_view key) {
    for (const RecordKind::Nested& n : kind.nested) {
        if (n.key == key) {
            return &n;
        }
    }
    return nullptr;
}

// A value for each quote and bracket, none known at first: zeroed memory from the system, so that
// only the pages a scan touches cost anything (a file of braces that no scan follows costs
// nothing here).
template <typename T>
class Memo {
public:
    void allocate(size_t count) {
        m_values.reset(static_cast<T*>(std::calloc(count + 1, sizeof(T))));
        if (m_values == nullptr) {
            throw std::bad_alloc();
        }
    }
    T& operator[](size_t i) { return m_values.get()[i]; }

private:
    struct Free {
        void operator()(T* values) const { std::free(values); }
    };
    std::unique_ptr<T[], Free> m_values;
};

// Where the texts and brackets of damaged bytes end. Damage leaves it unknown which quotes open a
// text, so a scan may have to start at any quote or bracket; what each scan finds is kept, and
// scans that meet go on as one, so the input is followed a few times at most however the damage
// lies (a restart at every '{' of a long text followed that text to its end each time):
// - A text ends at the first quote not escaped. Scans from two quotes meet only at a quote
//   escaped for both, and every such quote keeps where its text ends.
// - A bracket's scan follows its own level: plain bytes, whole texts and whole inner brackets.
//   Two scans can stand on the same byte outside every text only after leaving the same text at
//   the same quote (a quote cannot open a text for one and close it for the other and leave both
//   outside), so where a level closes is kept under the closing quote of each text it passes.
// Inner brackets are scanned first, on a stack of their own, so a deep file cannot exhaust the
// thread's stack; a bracket holding more levels than kMaxHeight is damage. What the scans keep is
// kept for the quotes and brackets alone, found by their rank among them (kept for every byte, it
// touched several times the file's size in fresh memory, and the page faults cost more than all
// the scanning).
class DamagedText {
public:
    static constexpr int kMaxHeight = 16;  // deeper than any record of the stores

    struct Span {
        qsizetype end;  // one past the value
        int height;     // 0 for a text, a number or a word; 1 for a bracket holding no other
    };

    explicit DamagedText(const QByteArray& bytes)
        : m_data(bytes.constData()), m_size(std::min<qsizetype>(bytes.size(), kLargest)) {
        for (const char c : {'"', '{', '}', '[', ']'}) {
            m_structural[static_cast<unsigned char>(c)] = true;
        }
        const size_t words = static_cast<size_t>(m_size / 64) + 1;
        m_marks.assign(words, 0);
        m_rank.assign(words, 0);
        std::uint32_t count = 0;
        for (size_t w = 0; w < words; ++w) {
            m_rank[w] = count;
            const qsizetype base = static_cast<qsizetype>(w) * 64;
            const qsizetype end = std::min<qsizetype>(base + 64, m_size);
            std::uint64_t marks = 0;
            for (qsizetype i = base; i < end; ++i) {
                marks |= std::uint64_t{m_structural[static_cast<unsigned char>(m_data[i])]}
                         << (i - base);
            }
            m_marks[w] = marks;
            count += static_cast<std::uint32_t>(std::popcount(marks));
        }
        m_end.allocate(count);
        m_chain.allocate(count);
        m_height.allocate(count);
    }

    const char* data() const { return m_data; }
    qsizetype size() const { return m_size; }
    char at(qsizetype i) const { return m_data[i]; }
    std::string_view view(qsizetype from, qsizetype to) const {
        return {m_data + from, static_cast<size_t>(to - from)};
    }
    qsizetype skipSpace(qsizetype i) const {
        while (i < m_size && isSpace(m_data[i])) {
            ++i;
        }
        return i;
    }

    // One past the quote that closes the text opening at `quote`; none when a byte JSON never
    // leaves raw in a text (a control character) or the end comes first.
    std::optional<qsizetype> textEnd(qsizetype quote) {
        std::int32_t close = m_end[slot(quote)];
        if (close == kUnknown) {
            m_passed.assign(1, quote);
            close = kNever;
            qsizetype i = quote + 1;
            while (i < m_size) {
                const auto c = static_cast<unsigned char>(m_data[i]);
                if (c == '"') {
                    close = static_cast<std::int32_t>(i);
                    break;
                }
                if (c < 0x20) {
                    break;
                }
                if (c == '\\') {
                    if (i + 1 >= m_size || static_cast<unsigned char>(m_data[i + 1]) < 0x20) {
                        break;
                    }
                    if (m_data[i + 1] == '"') {
                        if (m_end[slot(i + 1)] != kUnknown) {
                            close = m_end[slot(i + 1)];
                            break;
                        }
                        m_passed.push_back(i + 1);
                    }
                    i += 2;
                    continue;
                }
                ++i;
            }
            for (const qsizetype q : m_passed) {
                m_end[slot(q)] = close;
            }
        }
        return close >= 0 ? std::optional<qsizetype>(close + 1) : std::nullopt;
    }

    // The whole object or array that opens at `open`; none when a bracket of the other kind or
    // the end comes before its close, or it nests deeper than kMaxHeight.
    std::optional<Span> bracketEnd(qsizetype open) {
        if (m_end[slot(open)] == kUnknown) {
            scanBrackets(open);
        }
        const std::int32_t end = m_end[slot(open)];
        return end >= 0 ? std::optional<Span>(Span{end, m_height[slot(open)]}) : std::nullopt;
    }

    // The whole value that starts at `start`. A number or a word ends only where something
    // follows it: a cut-off end could have shortened it.
    std::optional<Span> valueEnd(qsizetype start) {
        const char first = m_data[start];
        if (first == '{' || first == '[') {
            return bracketEnd(start);
        }
        if (first == '"') {
            const std::optional<qsizetype> end = textEnd(start);
            return end ? std::optional<Span>(Span{*end, 0}) : std::nullopt;
        }
        qsizetype i = start;
        while (i < m_size && isWordByte(m_data[i])) {
            ++i;
        }
        return i > start && i < m_size ? std::optional<Span>(Span{i, 0}) : std::nullopt;
    }

private:
    // A fresh entry: every end kept lies after the byte it is kept for, so never at 0.
    static constexpr std::int32_t kUnknown = 0;
    static constexpr std::int32_t kNever = -1;
    // Positions are kept in 32 bits; a store's file never comes near 2 GiB.
    static constexpr qsizetype kLargest = INT32_MAX - 1;

    struct Frame {
        qsizetype open;    // the bracket
        qsizetype cursor;  // where its level goes on
        size_t events;     // its first entry in m_events
    };
    // On a level still open: a text it left (quote >= 0), or an inner bracket it passed whole.
    struct Event {
        qsizetype quote;
        int height;
    };

    void scanBrackets(qsizetype first) {
        m_frames.assign(1, Frame{first, first + 1, 0});
        m_events.clear();
        size_t base = 0;  // frames below it were settled as too deep
        while (m_frames.size() > base) {
            qsizetype i = m_frames.back().cursor;
            std::int32_t close = kUnknown;
            int tail = 0;  // the height met after a known level was joined
            bool inner = false;
            while (close == kUnknown && !inner) {
                while (i < m_size && !m_structural[static_cast<unsigned char>(m_data[i])]) {
                    ++i;
                }
                if (i >= m_size) {
                    close = kNever;
                    break;
                }
                const char c = m_data[i];
                if (c == '"') {
                    const std::optional<qsizetype> after = textEnd(i);
                    if (!after) {
                        close = kNever;
                        break;
                    }
                    const qsizetype quote = *after - 1;
                    if (m_chain[slot(quote)] != kUnknown) {
                        close = m_chain[slot(quote)];
                        tail = m_height[slot(quote)];
                        break;
                    }
                    m_events.push_back(Event{quote, 0});
                    i = *after;
                } else if (c == '{' || c == '[') {
                    const std::int32_t end = m_end[slot(i)];
                    if (end == kUnknown) {
                        inner = true;
                    } else if (end == kNever) {
                        close = kNever;
                    } else {
                        m_events.push_back(Event{-1, m_height[slot(i)]});
                        i = end;
                    }
                } else {
                    close = static_cast<std::int32_t>(i);
                }
            }
            if (inner) {
                // Scanned first; this level then goes on from it, its end known.
                m_frames.back().cursor = i;
                m_frames.push_back(Frame{i, i + 1, m_events.size()});
                if (m_frames.size() - base > static_cast<size_t>(kMaxHeight)) {
                    settle(base, kNever, 0);
                    ++base;
                }
                continue;
            }
            settle(m_frames.size() - 1, close, tail);
            m_frames.pop_back();
        }
    }

    // Keeps where the level of frame `k` closes (or that it never does) under every text it left,
    // and the end of its bracket.
    void settle(size_t k, std::int32_t close, int tail) {
        const Frame& frame = m_frames[k];
        const size_t to = k + 1 < m_frames.size() ? m_frames[k + 1].events : m_events.size();
        int height = tail;
        for (size_t e = to; e > frame.events; --e) {
            const Event& event = m_events[e - 1];
            if (event.quote >= 0) {
                m_chain[slot(event.quote)] = close;
                m_height[slot(event.quote)] = static_cast<std::uint8_t>(height);
            } else {
                height = std::max(height, event.height);
            }
        }
        if (to == m_events.size()) {
            m_events.resize(frame.events);
        }
        const bool closes = close >= 0 && (m_data[frame.open] == '{') == (m_data[close] == '}')
                            && height < kMaxHeight;
        m_end[slot(frame.open)] = closes ? close + 1 : kNever;
        m_height[slot(frame.open)] = static_cast<std::uint8_t>(closes ? height + 1 : 0);
    }

    const char* m_data;
    qsizetype m_size;
    std::array<bool, 256> m_structural{};
    // The rank of a quote or bracket among them: where its entries are kept.
    size_t slot(qsizetype at) const {
        const auto word = static_cast<size_t>(at / 64);
        const std::uint64_t below = m_marks[word] & ((std::uint64_t{1} << (at % 64)) - 1);
        return m_rank[word] + static_cast<size_t>(std::popcount(below));
    }

    std::vector<std::uint64_t> m_marks;  // a bit for each quote and bracket
    std::vector<std::uint32_t> m_rank;   // how many lie before each word of m_marks
    // At a quote: where the text that runs on after it closes. At a bracket: one past its close.
    Memo<std::int32_t> m_end;
    // At a quote that closes a text: where the level outside that text closes.
    Memo<std::int32_t> m_chain;
    // At a bracket: its height. At a quote in m_chain: the highest inner bracket after it.
    Memo<std::uint8_t> m_height;
    std::vector<qsizetype> m_passed;
    std::vector<Frame> m_frames;
    std::vector<Event> m_events;
};

std::optional<Json> parseSpan(const char* data, qsizetype start, qsizetype end) {
    Json value = Json::parse(data + start, data + end, nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

// Counts the records in the lists of a record as kept or lost with it.
void countNested(const Json& record, const RecordKind& kind, RecordCounts& counts, bool kept) {
    for (const RecordKind::Nested& n : kind.nested) {
        const auto it = record.find(n.key);
        if (it == record.end()) {
            continue;
        }
        if (n.list && it->is_array()) {
            for (const Json& element : *it) {
                ++(kept ? counts[n.kind].kept : counts[n.kind].lost);
                countNested(element, *n.kind, counts, kept);
            }
        } else if (!n.list && it->is_object()) {
            ++(kept ? counts[n.kind].kept : counts[n.kind].lost);
            countNested(*it, *n.kind, counts, kept);
        }
    }
}

// What a record read member by member found in its lists, counted with the record's fate.
void merge(RecordCounts& counts, const RecordCounts& inner, bool kept) {
    for (const auto& [kind, count] : inner) {
        counts[kind].kept += kept ? count.kept : 0;
        counts[kind].lost += count.lost + (kept ? 0 : count.kept);
    }
}

class RecordReader {
public:
    RecordReader(const QByteArray& bytes, const RecordKind& top) : m_text(bytes) { collect(top); }

    // The bytes as one list of `kind` records.
    RecordList readList(const RecordKind& kind) {
        RecordList list;
        Json records = Json::array();
        qsizetype i = m_text.skipSpace(0);
        if (i < m_text.size() && m_text.at(i) == '[') {
            ++i;
        }
        readListFrom(i, kind, {}, records, list.counts, true);
        list.records.reserve(records.size());
        for (Json& record : records) {
            list.records.push_back(std::move(record));
        }
        return list;
    }

    // The bytes as one `kind` object.
    RecordObject readObject(const RecordKind& kind) {
        m_top = &kind;
        RecordObject object;
        const qsizetype i = m_text.skipSpace(0);
        const bool opens = i < m_text.size() && m_text.at(i) == '{';
        object.record = readMembers(opens ? i + 1 : i, kind, {}, object.counts, !opens).record;
        return object;
    }

private:
    // The kinds of the records a list lies in, outermost first.
    using Chain = std::vector<const RecordKind*>;

    struct Next {
        qsizetype at;  // where reading goes on
        bool clean;    // the record or the list ended at its own close
    };
    struct Members {
        Json record = Json::object();
        Next next{0, false};
    };
    // A member name that starts at a quote ("name" and a colon).
    struct Name {
        std::string_view name;  // empty when none starts there
        qsizetype colon = 0;
    };

    // Every kind the reader may meet, and the kinds that lie inside each.
    void collect(const RecordKind& kind) {
        if (std::find(m_kinds.begin(), m_kinds.end(), &kind) != m_kinds.end()) {
            return;
        }
        m_kinds.push_back(&kind);
        for (const RecordKind::Nested& n : kind.nested) {
            collect(*n.kind);
            std::vector<const RecordKind*>& inside = m_inside[&kind];
            inside.push_back(n.kind);
            const std::vector<const RecordKind*> deeper = m_inside[n.kind];
            inside.insert(inside.end(), deeper.begin(), deeper.end());
        }
    }

    bool isInside(const RecordKind* kind, const RecordKind& outer) {
        const std::vector<const RecordKind*>& inside = m_inside[&outer];
        return std::find(inside.begin(), inside.end(), kind) != inside.end();
    }

    Name nameAt(qsizetype at) {
        if (at > 0 && m_text.at(at - 1) == '\\') {
            return {};  // a quote inside a text
        }
        const std::optional<qsizetype> after = m_text.textEnd(at);
        if (!after) {
            return {};
        }
        const qsizetype colon = m_text.skipSpace(*after);
        if (colon >= m_text.size() || m_text.at(colon) != ':') {
            return {};
        }
        return {m_text.view(at + 1, *after - 1), colon};
    }

    // The record kind the object at `open` starts like, by its first member's name: a kind whose
    // records start with that name (the writer sorts the keys), `preferred` first; else
    // `preferred` when it has that name at all, else the first kind that does; none for any other
    // object. The object read member by member is never one.
    const RecordKind* classify(qsizetype open, const RecordKind* preferred) {
        const qsizetype first = m_text.skipSpace(open + 1);
        if (first >= m_text.size() || m_text.at(first) != '"') {
            return nullptr;
        }
        const std::string_view key = nameAt(first).name;
        if (key.empty()) {
            return nullptr;
        }
        if (preferred == m_top) {
            preferred = nullptr;
        }
        if (preferred != nullptr && preferred->keys.front() == key) {
            return preferred;
        }
        for (const RecordKind* kind : m_kinds) {
            if (kind != m_top && kind->keys.front() == key) {
                return kind;
            }
        }
        if (preferred != nullptr && has(*preferred, key)) {
            return preferred;
        }
        for (const RecordKind* kind : m_kinds) {
            if (kind != m_top && has(*kind, key)) {
                return kind;
            }
        }
        return nullptr;
    }

    // A member name of a record the list lies in (not one its own records have): a list that
    // damage left open ends there.
    bool isStopName(std::string_view name, const RecordKind* own, const Chain& chain) {
        if (name.empty() || (own != nullptr && has(*own, name))) {
            return false;
        }
        return std::any_of(chain.begin(), chain.end(),
                           [name](const RecordKind* outer) { return has(*outer, name); });
    }

    // From `from` on: the next '{' that starts a record of any kind, or the next member name of a
    // record of `chain` (see isStopName); the end when neither comes. Counts one lost `own`
    // record (when `count`) if one of its member names lies on the way: a record whose '{' was
    // lost.
    qsizetype skipDebris(qsizetype from, const RecordKind* own, const Chain& chain,
                         RecordCounts& counts, bool count) {
        bool counted = !count || own == nullptr;
        for (qsizetype i = from; i < m_text.size(); ++i) {
            const char c = m_text.at(i);
            if (c == '{') {
                if (classify(i, own) != nullptr) {
                    return i;
                }
            } else if (c == '"') {
                const std::string_view name = nameAt(i).name;
                if (isStopName(name, own, chain)) {
                    return i;
                }
                if (!counted && !name.empty() && has(*own, name)) {
                    ++counts[own].lost;
                    counted = true;
                }
            }
        }
        return m_text.size();
    }

    // Whether a ']' right after a record is damage rather than the end of its list: what follows a
    // list's end in a record is a comma and its next member, or the record's '}'.
    bool isStrayClose(qsizetype at, const RecordKind& kind) {
        const qsizetype next = m_text.skipSpace(at + 1);
        if (next >= m_text.size() || m_text.at(next) == '}') {
            return false;
        }
        if (m_text.at(next) != ',') {
            return true;
        }
        const qsizetype after = m_text.skipSpace(next + 1);
        return after < m_text.size() && m_text.at(after) == '{' && classify(after, &kind) == &kind;
    }

    // Whether the object at `open` opens with a text that names a member of `kind`, colon or
    // not: a record of the kind whose first member is spoiled.
    bool opensLike(qsizetype open, const RecordKind& kind) {
        const qsizetype first = m_text.skipSpace(open + 1);
        if (first >= m_text.size() || m_text.at(first) != '"') {
            return false;
        }
        const std::optional<qsizetype> after = m_text.textEnd(first);
        return after && has(kind, m_text.view(first + 1, *after - 1));
    }

    // The records of a list from `i` (just inside its '[') to where it ends: at its own ']', at
    // the end of the bytes, or, where damage left it open, at a record of another list or a
    // member name of a record it lies in. A ']' ends the list only right after a whole record (or
    // none), and only where a list's end can be (isStrayClose); the outermost list's only with
    // nothing after it. After damage a ']' may be anything: a record's list lost with it, or a
    // stray one.
    Next readListFrom(qsizetype i, const RecordKind& kind, const Chain& chain, Json& out,
                      RecordCounts& counts, bool outermost) {
        bool whole = true;  // no damage since the last whole record
        while (true) {
            i = m_text.skipSpace(i);
            if (i >= m_text.size()) {
                return {m_text.size(), false};
            }
            const char c = m_text.at(i);
            if (c == ',') {
                ++i;
            } else if (c == ']') {
                const bool closes = outermost ? m_text.skipSpace(i + 1) >= m_text.size()
                                              : whole && !isStrayClose(i, kind);
                if (closes) {
                    return {i + 1, true};
                }
                ++i;
            } else if (c == '{') {
                const RecordKind* found = classify(i, &kind);
                if (found == &kind) {
                    const Next next = readOne(i, kind, chain, out, counts);
                    whole = next.clean;
                    i = next.at;
                } else if (found != nullptr && isInside(found, kind)) {
                    whole = false;
                    i = skipInner(i, *found, chain, counts);
                } else if (found != nullptr) {
                    return {i, false};
                } else if (opensLike(i, kind)) {
                    whole = false;
                    ++counts[&kind].lost;
                    i = skipDebris(i + 1, &kind, chain, counts, false);
                } else {
                    whole = false;
                    i = skipDebris(i + 1, &kind, chain, counts, true);
                }
            } else if (c == '"' && isStopName(nameAt(i).name, &kind, chain)) {
                return {i, false};
            } else {
                whole = false;
                i = skipDebris(i, &kind, chain, counts, true);
            }
        }
    }

    std::optional<Json> parseAt(qsizetype start, qsizetype end) const {
        return parseSpan(m_text.data(), start, end);
    }

    // A record of a kind that belongs inside a record of this list: what is left of a record lost
    // with its '{' or its head. Lost with it.
    qsizetype skipInner(qsizetype open, const RecordKind& kind, const Chain& chain,
                        RecordCounts& counts) {
        ++counts[&kind].lost;
        const std::optional<DamagedText::Span> span = m_text.bracketEnd(open);
        if (span && span->height <= kind.height) {
            if (const std::optional<Json> record = parseAt(open, span->end)) {
                countNested(*record, kind, counts, false);
                return span->end;
            }
        }
        return skipDebris(open + 1, &kind, chain, counts, false);
    }

    // The record of `kind` that opens at `open`: taken whole when it parses and decodes, else,
    // for a kind with lists, member by member, so that damage inside one of its records costs
    // that record alone.
    Next readOne(qsizetype open, const RecordKind& kind, const Chain& chain, Json& out,
                 RecordCounts& counts) {
        const std::optional<DamagedText::Span> span = m_text.bracketEnd(open);
        if (span && span->height <= kind.height) {
            std::optional<Json> record = parseAt(open, span->end);
            if (record && record->is_object() && kind.decodes(*record)) {
                ++counts[&kind].kept;
                countNested(*record, kind, counts, true);
                out.push_back(std::move(*record));
                return {span->end, true};
            }
            if (record && kind.nested.empty()) {
                ++counts[&kind].lost;
                return {span->end, true};
            }
        }
        if (kind.nested.empty()) {
            ++counts[&kind].lost;
            return {skipDebris(open + 1, &kind, chain, counts, false), false};
        }
        RecordCounts inner;
        Members members = readMembers(open + 1, kind, chain, inner, false);
        const bool kept = kind.decodes(members.record);
        merge(counts, inner, kept);
        ++(kept ? counts[&kind].kept : counts[&kind].lost);
        if (kept) {
            out.push_back(std::move(members.record));
        }
        if (members.next.clean) {
            return members.next;
        }
        return {skipDebris(members.next.at, &kind, chain, counts, false), false};
    }

    // The value of a member of a `chain.back()` record that holds records, at `value`: a list
    // (also one whose '[' was lost), or one record.
    Next readNested(qsizetype value, const RecordKind::Nested& nested, const Chain& chain,
                    Json& record, RecordCounts& counts) {
        const char c = m_text.at(value);
        if (nested.list) {
            if (c != '[' && c != '{') {
                return {value, false};
            }
            Json& list = record[nested.key];
            if (!list.is_array()) {
                list = Json::array();
            }
            return readListFrom(c == '[' ? value + 1 : value, *nested.kind, chain, list, counts,
                                false);
        }
        if (c != '{') {
            return {value, false};
        }
        Json one = Json::array();
        const Next next = readOne(value, *nested.kind, chain, one, counts);
        if (!one.empty()) {
            record[nested.key] = std::move(one.front());
        }
        return next;
    }

    // The member holding records whose name is damaged, by the first record in its value, or
    // else by its place: the first key in written order after the last one read that the record
    // does not hold yet. None for a value that holds no records.
    const RecordKind::Nested* guessNested(qsizetype value, const RecordKind& kind,
                                          const Json& record, size_t place) {
        const char c = m_text.at(value);
        if (c != '[' && c != '{') {
            return nullptr;
        }
        const qsizetype first = c == '[' ? m_text.skipSpace(value + 1) : value;
        const bool opensRecord = first < m_text.size() && m_text.at(first) == '{';
        if (!opensRecord && (first >= m_text.size() || m_text.at(first) != ']')) {
            return nullptr;  // a list of plain values
        }
        if (opensRecord) {
            const qsizetype key = m_text.skipSpace(first + 1);
            const std::string_view name = key < m_text.size() && m_text.at(key) == '"'
                                              ? nameAt(key).name
                                              : std::string_view();
            if (!name.empty()) {
                // As classify(): a kind whose records start with that name first.
                for (const bool startsWith : {true, false}) {
                    for (const RecordKind::Nested& n : kind.nested) {
                        const bool fits =
                            startsWith ? n.kind->keys.front() == name : has(*n.kind, name);
                        if ((n.list || c == '{') && fits) {
                            return &n;
                        }
                    }
                }
                return nullptr;
            }
        }
        for (size_t k = place; k < kind.keys.size(); ++k) {
            if (!record.contains(kind.keys[k])) {
                const RecordKind::Nested* n = nestedNamed(kind, kind.keys[k]);
                return n != nullptr && (n->list || c == '{') ? n : nullptr;
            }
        }
        return nullptr;
    }

    static size_t placeAfter(const RecordKind& kind, std::string_view key) {
        for (size_t k = 0; k < kind.keys.size(); ++k) {
            if (kind.keys[k] == key) {
                return k + 1;
            }
        }
        return 0;
    }

    // The member that starts with the quote at `at`, read into `record` (of `kind`, which lies in
    // `chain`): where reading goes on, or, not clean, where damage (or a list that damage left
    // open) stopped it. A member the kind does not name is passed over, as in a whole file.
    Next readMember(qsizetype at, const RecordKind& kind, const Chain& chain, Json& record,
                    RecordCounts& counts, size_t& place) {
        const auto [name, colon] = nameAt(at);
        if (name.empty()) {
            return {at, false};
        }
        const qsizetype value = m_text.skipSpace(colon + 1);
        if (value >= m_text.size()) {
            return {at, false};
        }
        const bool known = has(kind, name);
        const RecordKind::Nested* nested =
            known ? nestedNamed(kind, name) : guessNested(value, kind, record, place);
        if (nested != nullptr) {
            place = placeAfter(kind, nested->key);
            Chain inner = chain;
            inner.push_back(&kind);
            return readNested(value, *nested, inner, record, counts);
        }
        const std::optional<DamagedText::Span> span = m_text.valueEnd(value);
        std::optional<Json> parsed = span ? parseAt(value, span->end) : std::nullopt;
        if (!parsed) {
            return {at, false};
        }
        if (known) {
            record[std::string(name)] = std::move(*parsed);
            place = placeAfter(kind, name);
        }
        return {span->end, true};
    }

    // The members of a record from `i` on, until its '}'. A record in a list stops at damage among
    // its own members (what it holds so far decides whether it decodes); the object read member
    // by member (`damaged`: its '{' is lost) goes on at its next member name, or at the next
    // record of one of its lists, which is read there as that list's next.
    Members readMembers(qsizetype i, const RecordKind& kind, const Chain& chain,
                        RecordCounts& counts, bool damaged) {
        const bool top = &kind == m_top;
        Members members;
        size_t place = 0;
        while (true) {
            if (damaged) {
                i = resume(i, kind, members.record, counts);
                damaged = false;
            }
            i = m_text.skipSpace(i);
            if (i >= m_text.size()) {
                members.next = {m_text.size(), false};
                return members;
            }
            const char c = m_text.at(i);
            if (c == '}') {
                members.next = {i + 1, true};
                return members;
            }
            if (c == ',') {
                ++i;
                continue;
            }
            const Next next = c == '"' ? readMember(i, kind, chain, members.record, counts, place)
                                       : Next{i, false};
            if (next.clean) {
                i = next.at;
                continue;
            }
            if (!top) {
                members.next = next;
                return members;
            }
            i = next.at > i ? next.at : i + 1;
            damaged = true;
        }
    }

    // Where the object read member by member goes on after damage among its members: its next
    // member name, or the next record of one of its lists (read there as that list's next); the
    // records of lists further in that lie on the way are lost with theirs.
    qsizetype resume(qsizetype from, const RecordKind& kind, Json& record, RecordCounts& counts) {
        const Chain chain{&kind};
        qsizetype i = from;
        while (true) {
            i = skipDebris(i, nullptr, chain, counts, false);
            if (i >= m_text.size() || m_text.at(i) == '"') {
                return i;
            }
            const RecordKind* found = classify(i, nullptr);
            const auto holder =
                std::find_if(kind.nested.begin(), kind.nested.end(),
                             [found](const RecordKind::Nested& n) { return n.kind == found; });
            if (holder != kind.nested.end()) {
                return readNested(i, *holder, chain, record, counts).at;
            }
            i = skipInner(i, *found, chain, counts);
        }
    }

    DamagedText m_text;
    std::vector<const RecordKind*> m_kinds;
    std::map<const RecordKind*, std::vector<const RecordKind*>> m_inside;
    const RecordKind* m_top = nullptr;
};

}  // namespace

RecordList readRecordList(const QByteArray& bytes, const RecordKind& kind) {
    return RecordReader(bytes, kind).readList(kind);
}

RecordObject readRecordObject(const QByteArray& bytes, const RecordKind& kind) {
    return RecordReader(bytes, kind).readObject(kind);
}

bool holdsMisnamedRecords(const Json& object, const RecordKind& kind) {
    if (!object.is_object()) {
        return false;
    }
    for (auto member = object.begin(); member != object.end(); ++member) {
        if (has(kind, member.key())) {
            continue;
        }
        for (const RecordKind::Nested& nested : kind.nested) {
            if (object.contains(nested.key)) {
                continue;
            }
            const Json* record = nullptr;
            if (nested.list && member->is_array() && !member->empty()) {
                record = &member->front();
            } else if (!nested.list) {
                record = &*member;
            }
            if (record == nullptr || !record->is_object() || record->empty()) {
                continue;
            }
            bool fits = true;
            for (auto key = record->begin(); key != record->end(); ++key) {
                fits = fits && has(*nested.kind, key.key());
            }
            if (fits) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace json_coding
