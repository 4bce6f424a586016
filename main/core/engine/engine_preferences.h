// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

class PreferenceStore;

// The radio engine's preferences and how they read when missing or of the wrong type. They live
// in the shared typed preference store (PreferenceStore::shared() unless a store is given).
namespace EnginePreferences {

// The sound settings as a JSON object (the AudioSettings record's own coding).
inline constexpr std::string_view kAudioSettings = "audioSettings";
// Whether finished clips are queued for transcription: a flag, true when missing or not a flag.
inline constexpr std::string_view kTranscribeClips = "transcribeClips";
// Set once the former product's preferences have been copied over (AppPaths::migrateDefaults).
inline constexpr std::string_view kMigratedFromTindroma = "migratedFromTindroma";

// The stored sound settings; none when missing or not a JSON object (the engine then uses the
// flat settings). Decoding the object is the sound settings' own business.
std::optional<nlohmann::json> audioSettings();
std::optional<nlohmann::json> audioSettings(const PreferenceStore& store);
// Stores the encoded sound settings; returns false and leaves the stored value as it was when
// the value is not an object or cannot be written.
bool setAudioSettings(const nlohmann::json& encoded);
bool setAudioSettings(PreferenceStore& store, const nlohmann::json& encoded);

bool transcribeClips();
bool transcribeClips(const PreferenceStore& store);
bool setTranscribeClips(bool on);
bool setTranscribeClips(PreferenceStore& store, bool on);

}  // namespace EnginePreferences
