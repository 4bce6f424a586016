// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "core/signal/audio_settings.h"
#include "core/signal/biquad.h"
#include "core/signal/noise_reducer.h"

// The sound chain after demodulation, at 48 kHz: noise reduction, low cut, bass, middle and
// treble, then a soft limiter while any band is boosted. Owned by the DSP thread; no lock.
class AudioProcessor {
public:
    static constexpr double kRate = 48000.0;

    AudioProcessor() = default;

    // Rebuilds only the sections whose setting changed; sections left alone keep their state.
    void apply(const AudioSettings& next);

    // In place; the same number of samples comes out. Flat settings leave the block untouched.
    void process(std::span<float> samples);

    // Writing the settings directly rebuilds nothing; only apply() does.
    AudioSettings settings;

    const std::optional<Biquad>& lowCut() const { return m_lowCut; }
    const Biquad& bass() const { return m_bass; }
    const Biquad& middle() const { return m_middle; }
    const Biquad& treble() const { return m_treble; }
    const Denoiser* denoiser() const { return m_denoiser.get(); }

    // Soft knee above 0.8: continuous with slope 1 there, approaching 1.0 from below. NaN comes
    // out as 0 and an infinity as ±1, so nothing that is not a number passes the limiter.
    static float limit(float x);

private:
    std::optional<Biquad> m_lowCut;
    Biquad m_bass;
    Biquad m_middle;
    Biquad m_treble;
    std::unique_ptr<Denoiser> m_denoiser;
};
