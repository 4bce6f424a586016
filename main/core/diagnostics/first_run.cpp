// SPDX-License-Identifier: MIT
#include "core/diagnostics/first_run.h"

#include "core/platform/preference_store.h"
#include "core/radio/radio_settings.h"

namespace FirstRun {

bool shouldShow(bool done, bool hasStoredSettings, bool captureRun) {
    return !done && !hasStoredSettings && !captureRun;
}

bool shouldShow(const PreferenceStore& store, const QString& settingsPath) {
    return shouldShow(store.boolValue(kDoneKey).value_or(false),
                      Settings::load(settingsPath).has_value(),
                      qEnvironmentVariableIsSet("SONDRELIX_DEBUG_SHOT"));
}

bool shouldShow() {
    return shouldShow(PreferenceStore::shared(), Settings::filePath());
}

void markDone(PreferenceStore& store) {
    store.setBool(kDoneKey, true);
}

void markDone() {
    markDone(PreferenceStore::shared());
}

}  // namespace FirstRun
