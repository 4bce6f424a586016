// SPDX-License-Identifier: MIT
#pragma once

#include "core/common/closed_range.h"

// The frequencies a listened channel may have, in Hz, on this program's receivers and on a
// station's: the engine keeps its wanted frequency inside (clamping what is set), and a remote
// listening session refuses anything outside. The tuner's gap at 250 to 420 MHz lies inside; the
// tuner reports it itself. A NaN is never contained.
inline constexpr ClosedRange kTunableRange{150'000.0, 2'000'000'000.0};
