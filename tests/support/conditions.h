// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace testsupport {

// The conditions of testing/conditions/, seen from inside the test program. Each answers whether
// the wrapper could make its condition real here; a test that needs one calls
// GTEST_SKIP() << reason when it is missing, except under CI (CI=true), where a missing condition
// is a failure: CI runs as root, which can always make them.

// The folder of small-fs.sh's tmpfs (SONDRELIX_SMALL_FS), or nothing.
std::optional<std::string> smallFilesystem();

// Writes a filler file "filler" into `folder` until the filesystem holding it has at most
// `leaveBytes` free (tmpfs counts whole pages, so what is left is rounded to 4 KiB). Returns
// the free bytes that remain, or nothing when the filler could not be written.
std::optional<std::uint64_t> fillFilesystem(const std::string& folder, std::uint64_t leaveBytes);

// Free bytes on the filesystem holding `path` (statvfs), or nothing.
std::optional<std::uint64_t> freeBytes(const std::string& path);

// True when a file's mode binds this process: a file of mode 000 cannot be opened for reading.
// As root that needs no-file-override.sh.
bool fileModesBind();

// True under no-sound-server.sh: sound clients find no server (the test also checks that Qt lists
// no output).
bool noSoundServer();
// True when this process's threads cannot take a real-time scheduling policy (SCHED_FIFO), as an
// ordinary user's cannot. As root that needs no-realtime.sh.
bool realtimeRefused();

// True under CI (CI=true): a condition that cannot be made is a failure there, not a skip.
bool underCi();

}  // namespace testsupport

// Skips the test (or fails it under CI) when `ok` is false, saying why.
#define SONDRELIX_REQUIRE_CONDITION(ok, why)                                     \
    do {                                                                         \
        if (!(ok)) {                                                             \
            if (testsupport::underCi()) {                                        \
                FAIL() << "the test's condition is missing under CI: " << (why); \
            }                                                                    \
            GTEST_SKIP() << (why);                                               \
        }                                                                        \
    } while (false)
