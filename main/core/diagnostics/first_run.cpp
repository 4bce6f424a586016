// SPDX-License-Identifier: MIT
#include "core/diagnostics/first_run.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "core/platform/preference_store.h"
#include "core/radio/radio_settings.h"

namespace FirstRun {

bool shouldShow(bool done, bool hasStoredSettings, bool captureRun) {
    return !done && !hasStoredSettings && !captureRun;
}

namespace {

// Whether the stores' folder tells of an earlier start: a settings file that reads, or any
// store's file or a copy of one set aside (".damaged", ".unreadable-…").
bool usedBefore(const QString& settingsPath) {
    if (Settings::load(settingsPath).has_value()) {
        return true;
    }
    const QFileInfo settings(settingsPath);
    const QString name = settings.fileName();
    const QStringList earlier{name + QStringLiteral(".*"), QStringLiteral("bookmarks.json*"),
                              QStringLiteral("library.json*"), QStringLiteral("activity.json*"),
                              QStringLiteral("stations.json*")};
    return !settings.dir()
                .entryList(earlier, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)
                .isEmpty();
}

}  // namespace

bool shouldShow(const PreferenceStore& store, const QString& settingsPath) {
    return shouldShow(store.boolValue(kDoneKey).value_or(false), usedBefore(settingsPath),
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
