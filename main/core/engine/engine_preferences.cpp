// SPDX-License-Identifier: MIT
#include "core/engine/engine_preferences.h"

#include "core/platform/preference_store.h"

namespace EnginePreferences {

std::optional<nlohmann::json> audioSettings(const PreferenceStore& store) {
    std::optional<nlohmann::json> value = store.value(kAudioSettings);
    // A value of another type, such as an array or a string, reads like a missing one, so callers
    // have a single fallback case.
    if (!value || !value->is_object()) {
        return std::nullopt;
    }
    return value;
}

std::optional<nlohmann::json> audioSettings() {
    return audioSettings(PreferenceStore::shared());
}

bool setAudioSettings(PreferenceStore& store, const nlohmann::json& encoded) {
    // Refused before the store is touched, because audioSettings would read such a value back as
    // none and the good settings would be lost.
    if (!encoded.is_object()) {
        return false;
    }
    return store.setValue(kAudioSettings, encoded);
}

bool setAudioSettings(const nlohmann::json& encoded) {
    return setAudioSettings(PreferenceStore::shared(), encoded);
}

bool transcribeClips(const PreferenceStore& store) {
    // Only a stored false turns transcription off; a missing flag counts as on.
    return store.boolValue(kTranscribeClips).value_or(true);
}

bool transcribeClips() {
    return transcribeClips(PreferenceStore::shared());
}

bool setTranscribeClips(PreferenceStore& store, bool on) {
    return store.setBool(kTranscribeClips, on);
}

bool setTranscribeClips(bool on) {
    return setTranscribeClips(PreferenceStore::shared(), on);
}

}  // namespace EnginePreferences
