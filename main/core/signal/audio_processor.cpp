// SPDX-License-Identifier: MIT
#include "core/signal/audio_processor.h"

#include <cmath>

namespace {

// Shapes audio in place. apply() compares new settings with the current ones and rebuilds just the
// filters whose values changed; process() then runs noise reduction, low cut, bass, middle and
// treble in that order, with a limiter at the end when a band is boosted. Both work on the same
// filters without a lock, so their calls must not overlap.
constexpr double kBassHz = 200.0;
constexpr double kMiddleHz = 1500.0;
constexpr double kMiddleQ = 0.8;
constexpr double kTrebleHz = 4000.0;
constexpr float kKnee = 0.8f;

}  // namespace

float AudioProcessor::limit(float x) {
    const float magnitude = std::fabs(x);
    if (std::isnan(x)) {
        return 0.0f;  // one NaN would otherwise reach the output and every filter after it
    }
    if (!(magnitude > kKnee)) {
        return x;
    }
    if (std::isinf(x)) {
        return x < 0.0f ? -1.0f : 1.0f;  // the curve's limit; e / (e + 0.2) would be NaN
    }
    const float e = magnitude - kKnee;
    // Bends only the excess over 0.8: an input of 1.0 has e = 0.2 and gives 0.8 + 0.04 / 0.4 =
    // 0.9. The slope is 1 at the knee, so there is no corner, and the result never passes 1.
    const float y = kKnee + 0.2f * e / (e + 0.2f);
    return x < 0.0f ? -y : y;
}

void AudioProcessor::apply(const AudioSettings& next) {
    // A NaN never compares equal, so it always counts as a change.
    if (next.lowCut == settings.lowCut && next.bass == settings.bass
        && next.middle == settings.middle && next.treble == settings.treble
        && next.noiseReduction == settings.noiseReduction) {
        return;
    }
    if (next.lowCut != settings.lowCut) {
        const auto hz = AudioSettings::hz(next.lowCut);
        m_lowCut = hz ? std::optional<Biquad>(Biquad::highpass(*hz, kRate, 0.7071)) : std::nullopt;
    }
    if (next.bass != settings.bass) {
        m_bass =
            next.bass == 0.0f ? Biquad::identity() : Biquad::lowShelf(kBassHz, next.bass, kRate);
    }
    if (next.middle != settings.middle) {
        m_middle = next.middle == 0.0f ? Biquad::identity()
                                       : Biquad::peak(kMiddleHz, kMiddleQ, next.middle, kRate);
    }
    if (next.treble != settings.treble) {
        m_treble = next.treble == 0.0f ? Biquad::identity()
                                       : Biquad::highShelf(kTrebleHz, next.treble, kRate);
    }
    // Written negated so that NaN switches noise reduction off, as zero does.
    if (!(next.noiseReduction > 0.0f)) {
        m_denoiser.reset();
    } else {
        if (!m_denoiser) {
            m_denoiser = std::make_unique<Denoiser>();
        }
        // A running denoiser is kept and only its strength changes.
        m_denoiser->strength = next.noiseReduction;
    }
    // Stored last, since the comparisons above need the old values.
    settings = next;
}

void AudioProcessor::process(std::span<float> samples) {
    if (settings.isFlat() || samples.empty()) {
        return;
    }
    if (m_denoiser) {
        m_denoiser->process(samples);
    }
    if (m_lowCut) {
        m_lowCut->process(samples);
    }
    for (Biquad* section : {&m_bass, &m_middle, &m_treble}) {
        if (!section->isIdentity()) {
            section->process(samples);
        }
    }
    // With no band raised the limiter is skipped, and samples above 0.8 pass unbent.
    if (settings.bass > 0.0f || settings.middle > 0.0f || settings.treble > 0.0f) {
        for (float& x : samples) {
            x = limit(x);
        }
    }
}
