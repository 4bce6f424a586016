// SPDX-License-Identifier: MIT
// One statement of a scene file taken apart: the verb and its key=value words (a value may be
// quoted to hold spaces), with readers that check each value and say what was wrong. Internal to
// the emulator.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace msiemu {

class SceneWords {
public:
    // Splits one line. A "#" outside quotes starts a comment. False with a message when a word
    // is not key=value, a quote is not closed or a key comes twice; an empty line gives an empty
    // verb.
    bool split(const std::string& line, std::string* error);

    const std::string& verb() const { return m_verb; }
    bool has(const char* key) const { return find(key) != nullptr; }
    // The first key that is not among `keys`, or an empty text.
    std::string unknownKey(std::initializer_list<const char*> keys) const;

    // Readers: an absent key gives the fallback (or the "is missing" error when `required`);
    // a present one must read in full and lie within lo .. hi. The message names the key and the
    // value.
    bool number(const char* key, double fallback, double lo, double hi, double* out,
                bool required = false);
    bool hex(const char* key, uint32_t fallback, uint32_t lo, uint32_t hi, uint32_t* out,
             bool required = false);
    // A whole number within lo .. hi, read like number().
    bool whole(const char* key, int fallback, int lo, int hi, int* out);
    bool seed(uint64_t* out);
    bool yesNo(const char* key, bool fallback, bool* out);
    // One of `options`; absent gives the first.
    bool choice(const char* key, std::initializer_list<const char*> options, std::string* out);
    // Text of at most maxLength characters, each accepted by `allowed`; `what` describes them.
    bool text(const char* key, size_t maxLength, bool (*allowed)(char), const char* what,
              std::string* out);

    const std::string& error() const { return m_error; }

private:
    const std::string* find(const char* key) const;
    template <typename T>
    bool valueOrFallback(const char* key, T fallback, bool required, T* out,
                         const std::string** value);
    bool fail(const std::string& what);

    std::string m_verb;
    std::vector<std::pair<std::string, std::string>> m_words;
    std::string m_error;
};

// Reads a whole text as a finite decimal number.
bool parseSceneNumber(const std::string& text, double* out);

}  // namespace msiemu
