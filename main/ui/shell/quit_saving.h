// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "core/common/store_problems.h"

struct AppContext;

namespace QuitSaving {

// Writes everything a quit writes (the radio settings, the activity log; each only when it
// changed) and saves again every store whose last save failed; returns the saves that still
// fail: the changes a quit now would lose. `saving`, when given, is told each file before it is
// written. Main thread.
std::vector<StoreProblems::Report> saveBeforeQuit(
    const AppContext& context, const std::function<void(const QString& path)>& saving = {});

}  // namespace QuitSaving
