// SPDX-License-Identifier: MIT
#include "scene_words.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace msiemu {

namespace {

// Carriage return counts as a space, so lines from a file with CRLF endings parse like any other.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Keeps a value from the file readable in a message: at most 40 characters, no control codes.
std::string shown(const std::string& value) {
    std::string out;
    for (char c : value.substr(0, 40)) {
        // The cast keeps bytes from 0x80 up, negative where char is signed, from being taken for
        // control codes.
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    }
    return value.size() > 40 ? out + "..." : out;
}

}  // namespace

// The whole text must be one finite number; on failure `*out` is left as it was.
bool parseSceneNumber(const std::string& text, double* out) {
    if (text.empty() || isSpace(text[0])) {
        return false;
    }
    // from_chars, not strtod: a scene reads the same under every locale (a German one wants a
    // decimal comma).
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes no leading plus, so one is stepped over. "+5" reads as 5, while "+-5" keeps
    // its plus and is refused.
    if (*first == '+' && text.size() > 1 && text[1] != '-') {
        ++first;
    }
    double v = 0.0;
    const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
    // `end != last` refuses trailing text such as "5kHz"; the finite check refuses "inf" and
    // "nan", which from_chars accepts.
    if (ec != std::errc() || end != last || !std::isfinite(v)) {
        return false;
    }
    *out = v;
    return true;
}

// Cuts one line into its verb and key=value pairs, which the typed readers below then look up by
// key. State from the previous line is dropped first, so one object serves a whole file. A blank
// or comment-only line succeeds with an empty verb. Which keys a verb allows is not checked here;
// unknownKey does that.
bool SceneWords::split(const std::string& line, std::string* error) {
    m_verb.clear();
    m_words.clear();
    m_error.clear();
    size_t i = 0;
    const size_t n = line.size();
    auto skipSpace = [&] {
        while (i < n && isSpace(line[i])) {
            ++i;
        }
    };
    skipSpace();
    while (i < n && !isSpace(line[i]) && line[i] != '#') {
        m_verb += line[i++];
    }
    while (true) {
        skipSpace();
        if (i >= n || line[i] == '#') {
            return true;
        }
        std::string key;
        while (i < n && !isSpace(line[i]) && line[i] != '=' && line[i] != '#') {
            key += line[i++];
        }
        // Takes in the rest of the word so that the message shows all of it. With spaces round the
        // sign, as in `ps = X`, the key ends at the space and the error names "ps".
        if (i >= n || line[i] != '=' || key.empty()) {
            while (i < n && !isSpace(line[i])) {
                key += line[i++];
            }
            *error = "expected key=value, got \"" + shown(key) + "\"";
            return false;
        }
        ++i;  // '='
        std::string value;
        // Between quotes, spaces and '#' are plain text: rt="No #1 hit" keeps all nine characters.
        // There is no escape, so a quoted value cannot hold a quote.
        if (i < n && line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            if (close == std::string::npos) {
                *error = "the quote after " + key + "= is not closed";
                return false;
            }
            value = line.substr(i + 1, close - i - 1);
            i = close + 1;
            // Without this check ps="A"rt=B would pass as two pairs.
            if (i < n && !isSpace(line[i]) && line[i] != '#') {
                *error = "expected a space after the quoted value of " + key;
                return false;
            }
        } else {
            while (i < n && !isSpace(line[i]) && line[i] != '#') {
                value += line[i++];
            }
        }
        // Has to come before the pair is stored, or the key would find itself.
        if (find(key.c_str()) != nullptr) {
            *error = m_verb + ": " + key + " is given twice";
            return false;
        }
        m_words.emplace_back(std::move(key), std::move(value));
    }
}

// The pointer refers into m_words, so it is good only until the next split().
const std::string* SceneWords::find(const char* key) const {
    for (const auto& [k, v] : m_words) {
        if (k == key) {
            return &v;
        }
    }
    return nullptr;
}

// Gives the first unlisted key in line order, or an empty string when all are listed. The two
// cannot be confused, as split() refuses an empty key.
std::string SceneWords::unknownKey(std::initializer_list<const char*> keys) const {
    for (const auto& [k, v] : m_words) {
        bool known = false;
        for (const char* allowed : keys) {
            known = known || k == allowed;
        }
        if (!known) {
            return k;
        }
    }
    return {};
}

// Returns false every time, so a reader can record the message and give up in one statement.
bool SceneWords::fail(const std::string& what) {
    m_error = m_verb + ": " + what;
    return false;
}

// Takes the fallback for an absent key (an error when it is required); false when the caller
// is done, true when `*value` is to be read.
template <typename T>
bool SceneWords::valueOrFallback(const char* key, T fallback, bool required, T* out,
                                 const std::string** value) {
    *value = find(key);
    if (*value != nullptr) {
        return true;
    }
    if (required) {
        fail(std::string(key) + " is missing");
        return false;
    }
    *out = fallback;
    return false;
}

// The range applies only to a value written in the line, not to the fallback. The keying
// statements use this: `on` falls back to 0, yet a written one must be at least 0.01.
bool SceneWords::number(const char* key, double fallback, double lo, double hi, double* out,
                        bool required) {
    const std::string* v = nullptr;
    if (!valueOrFallback(key, fallback, required, out, &v)) {
        return !required;  // absent: the fallback stands, or the key was missing
    }
    double x = 0.0;
    if (!parseSceneNumber(*v, &x)) {
        return fail(std::string(key) + "=" + shown(*v) + " is not a number");
    }
    if (x < lo || x > hi) {
        char range[96];
        std::snprintf(range, sizeof range, " is outside %g to %g", lo, hi);
        return fail(std::string(key) + "=" + shown(*v) + range);
    }
    *out = x;
    return true;
}

bool SceneWords::hex(const char* key, uint32_t fallback, uint32_t lo, uint32_t hi, uint32_t* out,
                     bool required) {
    const std::string* v = nullptr;
    if (!valueOrFallback(key, fallback, required, out, &v)) {
        return !required;  // absent: the fallback stands, or the key was missing
    }
    // Checked before strtoul, which would also take spaces, a sign or a "0x" prefix. Eight digits
    // at most keep the value within 32 bits.
    const bool digits = !v->empty() && v->size() <= 8
                        && v->find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    const unsigned long x = digits ? std::strtoul(v->c_str(), nullptr, 16) : 0;
    if (!digits || x < lo || x > hi) {
        char range[64];
        std::snprintf(range, sizeof range, "%X to %X", lo, hi);
        return fail(std::string(key) + "=" + shown(*v) + " is not hexadecimal " + range);
    }
    *out = static_cast<uint32_t>(x);
    return true;
}

// Reads through number(), so the bounds and messages are the same. A bound may come from an
// earlier key: with turns=3, turn=4 is refused as outside 1 to 3.
bool SceneWords::whole(const char* key, int fallback, int lo, int hi, int* out) {
    double x = fallback;
    if (!number(key, fallback, lo, hi, &x)) {
        return false;
    }
    if (x != std::floor(x)) {
        // find() cannot return null here: the fallback is an int and passes the test, so a
        // fraction can only have come from a written value.
        return fail(std::string(key) + "=" + shown(*find(key)) + " is not a whole number");
    }
    *out = static_cast<int>(x);
    return true;
}

bool SceneWords::seed(uint64_t* out) {
    double x = 1.0;
    // The upper limit is 2^53, up to which a double holds every whole number exactly, so a seed
    // arrives as written.
    if (!number("seed", 1.0, 0.0, 9007199254740992.0, &x)) {
        return false;
    }
    if (x != std::floor(x)) {
        return fail("seed=" + shown(*find("seed")) + " is not a whole number");
    }
    *out = static_cast<uint64_t>(x);
    return true;
}

// Only the exact lower-case words count; "Yes" or "1" is an error, not the fallback.
bool SceneWords::yesNo(const char* key, bool fallback, bool* out) {
    const std::string* v = find(key);
    if (v == nullptr) {
        *out = fallback;
        return true;
    }
    if (*v == "yes" || *v == "no") {
        *out = *v == "yes";
        return true;
    }
    return fail(std::string(key) + "=" + shown(*v) + " is not yes or no");
}

// The first option doubles as the default, so the list must not be empty and its order matters:
// {"music", "speech"} gives music when the key is absent.
bool SceneWords::choice(const char* key, std::initializer_list<const char*> options,
                        std::string* out) {
    const std::string* v = find(key);
    if (v == nullptr) {
        *out = *options.begin();
        return true;
    }
    std::string list;
    for (const char* option : options) {
        if (*v == option) {
            *out = *v;
            return true;
        }
        // Collects the options passed over, so when none matches the message lists them all, as in
        // "music or speech".
        list += list.empty() ? option : std::string(" or ") + option;
    }
    return fail(std::string(key) + "=" + shown(*v) + " is not " + list);
}

// An absent key gives an empty string and is no error. On a refused value `*out` keeps what it
// held before.
bool SceneWords::text(const char* key, size_t maxLength, bool (*allowed)(char), const char* what,
                      std::string* out) {
    const std::string* v = find(key);
    if (v == nullptr) {
        out->clear();
        return true;
    }
    if (v->size() > maxLength) {
        return fail(std::string(key) + " is longer than " + std::to_string(maxLength)
                    + " characters");
    }
    for (char c : *v) {
        if (!allowed(c)) {
            return fail(std::string(key) + "=\"" + shown(*v) + "\" may hold only " + what);
        }
    }
    *out = *v;
    return true;
}

}  // namespace msiemu
