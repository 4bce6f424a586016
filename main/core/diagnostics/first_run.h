// SPDX-License-Identifier: MIT
#pragma once

// When the first-run guide opens by itself: on a first start only. Finishing or skipping the
// guide sets "firstRunGuideDone"; a readable settings.json also counts as earlier use, and so does
// any store's file beside it, or a copy set aside because it could not be read (the start that
// set it aside explains that in the alert banner, which the guide would cover); and a scripted
// capture run (SONDRELIX_DEBUG_SHOT) never shows it at launch. Help > Getting Started
// shows it regardless.

#include <string_view>

#include <QString>

class PreferenceStore;

namespace FirstRun {

inline constexpr std::string_view kDoneKey = "firstRunGuideDone";
// The in-program notification that opens the guide from the Help menu.
inline const QString kShowGettingStarted = QStringLiteral("SondrelixShowGettingStarted");

// The rule itself.
bool shouldShow(bool done, bool hasStoredSettings, bool captureRun);

// The rule over the preference store, the settings file at settingsPath (and the other stores'
// files in its folder) and the environment.
bool shouldShow(const PreferenceStore& store, const QString& settingsPath);
// Over the application's own store and settings file.
bool shouldShow();

// Records that the guide was finished or skipped.
void markDone(PreferenceStore& store);
void markDone();

}  // namespace FirstRun
