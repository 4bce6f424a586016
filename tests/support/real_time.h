// SPDX-License-Identifier: MIT
#pragma once

// ThreadSanitizer slows the signal chain, the driver's callbacks and the emulated receiver below
// real time: rings overflow and short transfer queues run dry whatever the code under test does.
// Tests whose point is keeping up in real time skip those checks there (the threads they start
// are covered by the other tests).
namespace testsupport {
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kBelowRealTime = true;
#else
inline constexpr bool kBelowRealTime = false;
#endif
}  // namespace testsupport
