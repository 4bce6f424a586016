// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <mutex>

#include "core/platform/audio_backend.h"

// A backend without a device, for tests: nothing pulls by itself; pull() plays the part of the
// audio thread so a test decides when and how much is rendered. It can also be told to fail on
// start, as a machine without an output device does.
class NullAudioBackend : public AudioBackend {
public:
    NullAudioBackend() = default;
    // start() fails with this message (for a machine without an output device).
    explicit NullAudioBackend(QString failure) : m_failure(std::move(failure)) {}

    bool start(RenderFunction render, int sampleRate, QString* error) override;
    void stop() override;
    bool isRunning() const override;

    // Renders `frames` samples into out as the audio thread would. False (out untouched) while
    // stopped.
    bool pull(float* out, size_t frames);
    // The output going away while it plays, as the audio thread would see it: no more pulls, and
    // the failure handler is told `message`. False (nothing told) while stopped.
    bool fail(const QString& message);
    // What the next starts do: fail with `failure`, or succeed when it is empty.
    void setStartFailure(const QString& failure);

    int sampleRate() const { return m_sampleRate; }
    int starts() const { return m_starts; }
    // Starts asked for, failed ones included.
    int attempts() const {
        std::lock_guard lock(m_mutex);
        return m_attempts;
    }

private:
    QString m_failure;
    mutable std::mutex m_mutex;
    RenderFunction m_render;
    int m_sampleRate = 0;
    int m_starts = 0;
    int m_attempts = 0;
};
