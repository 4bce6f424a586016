// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "core/common/store_problems.h"
#include "ui/design/confirmation.h"

struct AppContext;

namespace QuitRules {

// Writes everything a quit writes (the radio settings, the activity log) and saves again every
// store whose last save failed; returns the saves that still fail: the changes a quit now would
// lose. Main thread.
std::vector<StoreProblems::Report> saveBeforeQuit(const AppContext& context);

// The question before quitting with those changes unsaved: what each store could not write,
// where and why. The action quits anyway; "Try Again" (kTryAgain) saves again first.
Confirmation unsavedQuestion(const std::vector<StoreProblems::Report>& unsaved);
inline constexpr const char* kTryAgain = "Try Again";

}  // namespace QuitRules
