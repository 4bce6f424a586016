// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "core/common/store_problems.h"
#include "ui/design/confirmation.h"

namespace QuitRules {

// The question before quitting with changes unsaved (the saves that still fail, see
// QuitSaving::saveBeforeQuit): what each store could not write, where and why. The action quits
// anyway; "Try Again" (kTryAgain) saves again first.
Confirmation unsavedQuestion(const std::vector<StoreProblems::Report>& unsaved);
inline constexpr const char* kTryAgain = "Try Again";

}  // namespace QuitRules
