// SPDX-License-Identifier: MIT
#pragma once

// Ways for a test's child process to die, after the crash handlers are installed.

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/diagnostics/crash_reporter.h"

namespace crashtest {

enum class Crash { nullWrite, stackOverflow, abortCall, uncaughtException };

// Deep enough to overflow any stack; the work after the call keeps it from becoming a loop.
[[gnu::noinline]] inline int recurse(int depth) {
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    if (depth == -1) {
        return 0;
    }
    return recurse(depth + 1) + pad[0];
}

[[noreturn]] inline void crash(Crash kind, const std::string& reason = "boom") {
    switch (kind) {
        case Crash::nullWrite: {
            // A volatile store through a pointer the compiler cannot see is null.
            volatile int* volatile target = nullptr;
            *target = 1;
            break;
        }
        case Crash::stackOverflow:
            recurse(0);
            break;
        case Crash::abortCall:
            std::abort();
        case Crash::uncaughtException:
            std::thread([reason] { throw std::runtime_error(reason); }).join();
            break;
    }
    std::_Exit(3);  // not reached
}

}  // namespace crashtest
