// SPDX-License-Identifier: MIT
// Counts the bytes live on the heap (operator new and malloc-family calls made through it) so a
// benchmark can report the peak a piece of work adds.
#pragma once

#include <cstddef>

namespace allocmeter {

// Starts a new peak from the bytes live now.
void reset();
// Bytes above the level at reset() at the highest point since.
std::size_t peakAboveReset();

}  // namespace allocmeter
