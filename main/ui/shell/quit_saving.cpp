// SPDX-License-Identifier: MIT
#include "ui/shell/quit_saving.h"

#include "core/common/save_retry.h"
#include "core/engine/radio_engine.h"
#include "core/radio/radio_settings.h"
#include "core/scanner/activity_log.h"
#include "ui/shell/app_context.h"

namespace QuitSaving {

// Makes the last writes before a quit and collects what could not be written. The radio and the
// activity log are saved first, then the shared retry goes over the stores whose saves fail, and
// the problem record is read once more for those still failing. A null radio or log in the context
// is skipped.
std::vector<StoreProblems::Report> saveBeforeQuit(
    const AppContext& context, const std::function<void(const QString& path)>& saving) {
    // `saving` is empty by default, and calling an empty std::function throws.
    const auto tell = [&saving](const QString& path) {
        if (saving) {
            saving(path);
        }
    };
    if (context.radio != nullptr) {
        tell(Settings::filePath());
        context.radio->save();
    }
    if (context.activityLog != nullptr) {
        tell(context.activityLog->path());
        context.activityLog->save();
    }
    StoreProblems& problems = StoreProblems::shared();
    std::vector<StoreProblems::Report> unsaved;
    const auto before = [&](StoreProblems::Store store) {
        if (const std::optional<StoreProblems::Report> failure = problems.failure(store)) {
            tell(failure->path);
        }
    };
    for (const StoreProblems::Store store : SaveRetry::shared().saveFailingNow(before)) {
        // A band recording's metadata is written once, when the recording ends, and was said
        // missing then: nothing a quit could lose.
        if (store == StoreProblems::Store::recordingMetadata) {
            continue;
        }
        // Read after the retry, not before it; a store with no failure on record adds nothing.
        if (std::optional<StoreProblems::Report> failure = problems.failure(store)) {
            unsaved.push_back(std::move(*failure));
        }
    }
    return unsaved;
}

}  // namespace QuitSaving
