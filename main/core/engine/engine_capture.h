// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "core/signal/aircraft_tracker.h"

class RadioEngine;

// What the scripted screen capture (and the screen tests) put into the engine to show states that
// otherwise need a receiver: a receiver in the list, and aircraft on the map. Nothing else in the
// program uses it.
class EngineCapture {
public:
    // Lists one receiver when none is listed and, while idle, says "Ready", as a receiver plugged
    // in would.
    static void pretendReceiver(RadioEngine& engine);
    // Publishes `list` as the aircraft heard, with the sum of their messages.
    static void showAircraft(RadioEngine& engine, const std::vector<Aircraft>& list);
};
