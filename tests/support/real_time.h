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

// Any sanitizer (AddressSanitizer slows the same code two to three times): a queue of a few
// milliseconds is then at the mercy of the scheduler on a busy machine.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
}  // namespace testsupport
