// SPDX-License-Identifier: MIT
// The one main of the screen benchmarks: an offscreen application with the design system
// installed, then Google Benchmark. A program that needs more than that registers hooks from a
// namespace-scope initialiser:
//     const bool kHooks = setUiBenchHooks({.withApplication = [] { ... }});
#pragma once

#include <functional>

struct UiBenchHooks {
    // Before the application exists: the environment it must see (HOME, XDG folders).
    std::function<void()> beforeApplication{};
    // With the application up, before the benchmarks: fixtures that need it.
    std::function<void()> withApplication{};
    // After the benchmarks, while the application still lives: fixtures torn down.
    std::function<void()> afterRun{};
};

// Keeps the hooks for main; returns true so it can initialise a constant.
bool setUiBenchHooks(UiBenchHooks hooks);
