// SPDX-License-Identifier: MIT
#pragma once

// One radio engine for a widget test program: no sound device, no hot-plug monitor, a small
// sample ring, and no receiver listed until a test pretends one.

#include <memory>

#include "core/engine/radio_engine.h"
#include "core/platform/null_audio_backend.h"

inline RadioEngine& testEngine() {
    static RadioEngine* engine = [] {
        RadioEngine::Environment env;
        env.audioBackend = std::make_unique<NullAudioBackend>();
        env.startPlugMonitor = false;
        env.ringFloats = size_t{1} << 20;
        return new RadioEngine(std::move(env));
    }();
    return *engine;
}
