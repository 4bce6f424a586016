// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include <QString>

// Prepares a recorded radio voice for a speech recogniser: down to 16 kHz, hum and rumble
// removed (a one-pole high-pass near 250 Hz), steady noise lowered by a spectral gain against
// each bin's 15th-percentile level, and the peak brought to 0.7. clean() keeps the telephone
// band; cleanForRecognizer() is what the transcription's wideband recogniser gets. Stateless;
// any thread.
namespace VoiceCleaner {

constexpr double kRate = 16'000.0;  // Hz, the output rate
// Longer files are refused by read(): the clean-up holds the whole clip in memory twice over.
constexpr double kMaxSeconds = 1800.0;

struct Audio {
    std::vector<float> samples;  // first channel, full scale +-1
    double rate = 0;             // Hz
};

// The cleaned samples at 16 kHz: floor(N / D) of them for N input samples, D = the input rate
// / 16,000 truncated. Clips of 2,048 output samples or fewer come back only decimated. An input
// rate below 16 kHz (or not a number) gives nothing.
std::vector<float> clean(std::span<const float> samples, double inputRate = 48'000.0);

// The lead-in in front of what the recogniser is given: one second at 16 kHz.
constexpr std::size_t kLeadInSamples = 16'000;

// What the transcription's recogniser is given. Its acoustic model was trained on wideband
// 16 kHz speech and relies on what lies above the telephone band that clean() keeps: these are
// the same steps with the anti-alias low-pass at 7 kHz instead of 3.6 kHz. In front come
// kLeadInSamples of the clip's own background (its quietest 0.1 s, repeated), so the
// recogniser's voice detector knows the background before the first word even when speech
// starts at once. An input that cleans to nothing gives nothing, as clean() does.
std::vector<float> cleanForRecognizer(std::span<const float> samples, double inputRate = 48'000.0);

// The first channel of a WAV clip and its rate; none when it cannot be read or is longer than
// kMaxSeconds.
std::optional<Audio> read(const QString& path);

// Writes one channel of 32-bit float samples at `rate` as a WAV file; false with the reason in
// `error` when the file cannot be created or written.
bool write(std::span<const float> samples, double rate, const QString& path,
           QString* error = nullptr);

}  // namespace VoiceCleaner
