// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// What the crash test's child has handed to its recorders, stored after every block.
struct RecordingProgress {
    std::uint64_t audioFrames = 0;    // samples of the clip under way
    std::uint64_t bandPairs = 0;      // I/Q pairs of the band recording
    std::uint64_t finishedClips = 0;  // clips finished and handed to the library
    std::uint64_t bandStopped = 0;    // 1 once the band recording was stopped and handed over
    std::uint64_t bandListed = 0;     // 1 when the library's file held it as Stop returned
};
