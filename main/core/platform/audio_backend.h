// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

#include <QString>

// The platform's sound output, reduced to what the application needs: a pull stream of mono
// 32-bit float samples. The backend calls the render function on its own audio thread whenever
// the device wants `frames` samples; the function must fill all of them, must not block or
// allocate, and is never called after stop() returns.
class AudioBackend {
public:
    using RenderFunction = std::function<void(float* out, size_t frames)>;
    // Told why a running output stopped by itself (the sound server went away, the device was
    // unplugged) or never came to play (the server refused it, or did not answer), in a message
    // fit for the user.
    using FailureFunction = std::function<void(const QString& message)>;

    virtual ~AudioBackend() = default;

    // The handler of an output that stops by itself. It is called on the backend's own thread, at
    // most once per start and never once stop() has returned; render is not called again after
    // it, and the owner still calls stop(). Set it while stopped.
    void setFailureHandler(FailureFunction handler) { m_onFailure = std::move(handler); }

    // Starts pulling at sampleRate (Hz). On failure returns false, fills *error (when given) with
    // a message fit for the user and stays stopped. It never waits for the sound server: true
    // may mean the output is still opening, and one that then cannot play is reported through
    // the failure handler. Call only while stopped.
    virtual bool start(RenderFunction render, int sampleRate, QString* error) = 0;

    // Stops pulling; does nothing when stopped. After it returns, render is not called again.
    virtual void stop() = 0;

    virtual bool isRunning() const = 0;

    // Seconds of sound the output holds between a render call and the speaker while running;
    // 0 when it holds none or cannot tell. A player that stops at the end of what it rendered
    // would cut this much off the end of a clip.
    virtual double latency() const { return 0.0; }

protected:
    void reportFailure(const QString& message) const {
        if (m_onFailure) {
            m_onFailure(message);
        }
    }

private:
    FailureFunction m_onFailure;
};

// The backend the program plays through: the sound server's default output.
std::unique_ptr<AudioBackend> makeDefaultAudioBackend();
