// SPDX-License-Identifier: MIT
#include "core/platform/null_audio_backend.h"

// Stands in for a sound output by keeping the render function of the last successful start:
// holding one means running, and pull() calls it directly on the caller's thread.
bool NullAudioBackend::start(RenderFunction render, int sampleRate, QString* error) {
    std::lock_guard lock(m_mutex);
    ++m_attempts;
    if (!m_failure.isEmpty()) {
        if (error) {
            *error = m_failure;
        }
        return false;
    }
    m_render = std::move(render);
    m_sampleRate = sampleRate;
    ++m_starts;
    return true;
}

void NullAudioBackend::stop() {
    std::lock_guard lock(m_mutex);
    m_render = nullptr;
}

bool NullAudioBackend::isRunning() const {
    std::lock_guard lock(m_mutex);
    return static_cast<bool>(m_render);
}

// Rendering happens under the lock, so stop() waits for a pull in progress, and the render
// function must not call back into this object.
bool NullAudioBackend::pull(float* out, size_t frames) {
    std::lock_guard lock(m_mutex);
    if (!m_render) {
        return false;
    }
    m_render(out, frames);
    return true;
}

bool NullAudioBackend::fail(const QString& message) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_render) {
            return false;
        }
        // Cleared before the report, so the handler already finds the backend stopped; the lock is
        // released first because the mutex is not recursive and the handler may call start() or
        // stop().
        m_render = nullptr;
    }
    reportFailure(message);
    return true;
}

void NullAudioBackend::setStartFailure(const QString& failure) {
    std::lock_guard lock(m_mutex);
    m_failure = failure;
}
