// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QString>
#include <nlohmann/json_fwd.hpp>

// The listener's sound settings: a low cut, three tone controls in dB and the noise-reduction
// strength. Stored as JSON whose keys equal the field names; every key is required.
struct AudioSettings {
    enum class LowCut { off, hum, voice };

    LowCut lowCut = LowCut::off;
    float bass = 0.0f;            // dB, low shelf at 200 Hz
    float middle = 0.0f;          // dB, peak at 1,500 Hz
    float treble = 0.0f;          // dB, high shelf at 4,000 Hz
    float noiseReduction = 0.0f;  // 0 or less is off; used clamped to 0..1

    // The ranges the sound panel offers; decoded values are held to them.
    static constexpr float kMaxToneDB = 12.0f;
    static constexpr float kMaxNoiseReduction = 1.0f;

    bool operator==(const AudioSettings&) const = default;

    bool isFlat() const {
        return lowCut == LowCut::off && bass == 0.0f && middle == 0.0f && treble == 0.0f
               && noiseReduction == 0.0f;
    }

    static const AudioSettings flat;
    static const AudioSettings voice;
    static const AudioSettings music;

    static constexpr LowCut kAllLowCuts[] = {LowCut::off, LowCut::hum, LowCut::voice};
    static std::string_view rawValue(LowCut cut);
    static std::optional<LowCut> lowCutFromRaw(std::string_view raw);
    static QString label(LowCut cut);
    // Corner of the high-pass in Hz; absent for off.
    static std::optional<double> hz(LowCut cut);
};

void to_json(nlohmann::json& j, const AudioSettings& s);
// Throws nlohmann::json::exception when a key is missing or has the wrong type. Tones are clamped
// to -kMaxToneDB...kMaxToneDB and the noise reduction to 0...kMaxNoiseReduction: a stored 1e300
// would otherwise become an infinite gain and every sample after the tone filters NaN.
void from_json(const nlohmann::json& j, AudioSettings& s);

std::string encodeAudioSettings(const AudioSettings& s);
// Absent for text that is not a complete settings object.
std::optional<AudioSettings> decodeAudioSettings(std::string_view text);
