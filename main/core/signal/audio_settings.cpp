// SPDX-License-Identifier: MIT
#include "core/signal/audio_settings.h"

#include <algorithm>

#include <nlohmann/json.hpp>

// Holds the preset sound settings, the names of the low-cut choices and the JSON form of the
// settings. Encoding writes the choice by its raw name through to_json. Decoding goes through
// from_json, which looks that name up again with lowCutFromRaw and clamps the numbers.
// decodeAudioSettings turns the library's exceptions into an empty result, so callers can pass it
// malformed text.
const AudioSettings AudioSettings::flat{};
// Values follow the field order of the struct: a 300 Hz low cut, bass -4 dB, middle +3 dB, treble
// +1 dB, noise reduction 0.5. Swapping two float fields there would change the presets without a
// compile error.
const AudioSettings AudioSettings::voice{LowCut::voice, -4.0f, 3.0f, 1.0f, 0.5f};
const AudioSettings AudioSettings::music{LowCut::off, 3.0f, 0.0f, 2.0f, 0.0f};

std::string_view AudioSettings::rawValue(LowCut cut) {
    switch (cut) {
        case LowCut::hum:
            return "hum";
        case LowCut::voice:
            return "voice";
        case LowCut::off:
            break;
    }
    return "off";
}

std::optional<AudioSettings::LowCut> AudioSettings::lowCutFromRaw(std::string_view raw) {
    // Searching through rawValue keeps reading and writing on one spelling. The match is exact, so
    // "Hum" is not found, and a choice left out of kAllLowCuts could be written but not read back.
    for (LowCut cut : kAllLowCuts) {
        if (rawValue(cut) == raw) {
            return cut;
        }
    }
    return std::nullopt;
}

QString AudioSettings::label(LowCut cut) {
    switch (cut) {
        case LowCut::hum:
            return QStringLiteral("Hum");
        case LowCut::voice:
            return QStringLiteral("Voice");
        case LowCut::off:
            break;
    }
    return QStringLiteral("Off");
}

std::optional<double> AudioSettings::hz(LowCut cut) {
    switch (cut) {
        case LowCut::hum:
            return 120.0;  // mains hum and its first harmonic
        case LowCut::voice:
            return 300.0;  // bottom of the telephone voice band
        case LowCut::off:
            break;
    }
    return std::nullopt;
}

void to_json(nlohmann::json& j, const AudioSettings& s) {
    j = nlohmann::json{
        {"lowCut",         std::string(AudioSettings::rawValue(s.lowCut))},
        {"bass",           s.bass                                        },
        {"middle",         s.middle                                      },
        {"treble",         s.treble                                      },
        {"noiseReduction", s.noiseReduction                              },
    };
}

void from_json(const nlohmann::json& j, AudioSettings& s) {
    const auto raw = j.at("lowCut").get<std::string>();
    const auto cut = AudioSettings::lowCutFromRaw(raw);
    // Thrown as one of the library's own exceptions so that the catch in decodeAudioSettings
    // covers it too.
    if (!cut) {
        throw nlohmann::json::other_error::create(501, "unknown lowCut value", &j);
    }
    // Filled separately and assigned last, so s keeps its old value when a key throws.
    AudioSettings decoded;
    decoded.lowCut = *cut;
    // get<double> on a string or null throws, so a wrongly typed value never decodes. Clamped
    // as doubles, before a value too large for a float can become infinite.
    const auto read = [&j](const char* key, double low, double high) {
        return static_cast<float>(std::clamp(j.at(key).get<double>(), low, high));
    };
    constexpr double kTone = AudioSettings::kMaxToneDB;
    decoded.bass = read("bass", -kTone, kTone);
    decoded.middle = read("middle", -kTone, kTone);
    decoded.treble = read("treble", -kTone, kTone);
    decoded.noiseReduction = read("noiseReduction", 0.0, AudioSettings::kMaxNoiseReduction);
    s = decoded;
}

std::string encodeAudioSettings(const AudioSettings& s) {
    // A NaN or infinite field is written as null, which from_json then refuses.
    return nlohmann::json(s).dump();
}

std::optional<AudioSettings> decodeAudioSettings(std::string_view text) {
    try {
        const auto j = nlohmann::json::parse(text);
        if (!j.is_object()) {
            return std::nullopt;
        }
        return j.get<AudioSettings>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}
