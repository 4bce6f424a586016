// SPDX-License-Identifier: MIT
#pragma once

// The half of the crash reporter that runs at the moment of a crash. install() prepares
// everything in advance (the header line, the pending file's path, the label, a frame buffer and
// an alternate signal stack, so that a stack overflow still leaves a record) and installs a
// handler for SIGABRT, SIGILL, SIGSEGV, SIGBUS, SIGTRAP and SIGFPE and a std::terminate handler.
// No Qt: the signal handler allocates nothing and calls only async-signal-safe functions.
//
// Pending file, a byte stream of records:
//   signal record:    header line, "Signal NN\n" (two digits, 06 for SIGABRT, 11 for SIGSEGV),
//                     then one line per frame as backtrace_symbols_fd writes them (at most 64);
//   exception record: header line, "Uncaught exception <type>: <what()>\n", the frames joined
//                     with "\n", and a final "\n". It replaces the file; the abort that follows
//                     appends a signal record with 06.
// The handler adds nothing once the file holds kMaxPendingBytes, so a crash loop cannot fill the
// disk.

#include <cstddef>
#include <string>

namespace CrashHandler {

inline constexpr int kMaxFrames = 64;
inline constexpr long kMaxPendingBytes = 256 * 1024;

// Call once, early, on the main thread (its alternate signal stack is set up; other threads'
// stack overflows are not caught). Calling again replaces the header and path.
void install(const std::string& headerLine, const std::string& pendingPath);

// The exception record's text without the header; exposed for tests.
std::string exceptionRecord(const std::string& typeName, const std::string& reason,
                            const std::string& frames);

}  // namespace CrashHandler
