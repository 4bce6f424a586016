// SPDX-License-Identifier: MIT
// Programme-like audio for the test signals: a voice talking in phrases (voiced syllables with
// gliding pitch and vowel formants, a few hissed consonants, pauses between phrases) or a music
// mix (melody, chord pad, bass and drums over a chord loop), both drawn from a seed. The
// programme is a fixed score of notes that repeats every minute or so, so any moment of it can
// be rendered without rendering what came before: a receiver that tunes away and back hears the
// programme where it would be by then.
#ifndef SONDRELIX_TESTING_PROGRAMME_AUDIO_H
#define SONDRELIX_TESTING_PROGRAMME_AUDIO_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sondrelix::signals {

// speech: a presenter, with pauses of up to a second between phrases. radioVoice: someone on a
// push-to-talk channel, who talks on with only a breath between phrases while keyed.
enum class ProgrammeStyle { speech, radioVoice, music };

class ProgrammeAudio {
public:
    // rateHz: samples per second of the output. bandwidthHz: no partial is made above it (3,000
    // for a voice channel, 15,000 for a broadcast). The same style, rate and seed always give
    // the same samples.
    ProgrammeAudio(ProgrammeStyle style, double rateHz, double bandwidthHz, uint64_t seed);

    // Writes samples first .. first + n - 1 of the left and right channels (sample 0 at time 0),
    // peak within +-1. Speech is the same on both channels. Rendering on from where the previous
    // call stopped is the cheap path; any other `first` seeks.
    void render(uint64_t first, float* left, float* right, size_t n);

    double rateHz() const { return m_rate; }
    // Samples after which the score repeats.
    uint64_t periodSamples() const { return m_period; }

    static constexpr size_t kMaxPartials = 24;
    static constexpr size_t kHissPartials = 16;

    // One sounding event of the score: harmonics of a (possibly gliding) fundamental, or hiss.
    struct Note {
        uint64_t start = 0;                         // sample within the period
        uint64_t length = 0;                        // samples
        float f0Start = 0.0f, f0End = 0.0f;         // Hz
        std::array<float, kMaxPartials> partial{};  // amplitude of harmonic k + 1
        size_t partials = 0;
        // Hiss (a consonant, a drum): this many tones at scattered frequencies between the two
        // edges, with random phases, which sounds like band-limited noise and stays a pure
        // function of time.
        float hiss = 0.0f;  // its amplitude
        float hissLowHz = 0.0f, hissHighHz = 0.0f;
        std::array<float, kHissPartials> hissHz{};
        std::array<float, kHissPartials> hissPhase{};
        float attackS = 0.01f;   // linear rise
        float decayS = 1e9f;     // exponential decay time constant
        float releaseS = 0.01f;  // linear fall at the end
        float left = 1.0f, right = 1.0f;
    };

private:
    struct Voice {
        size_t note = 0;            // index in the score
        uint64_t end = 0;           // absolute sample after the last
        uint64_t offset = 0;        // samples since the note started
        double re = 1.0, im = 0.0;  // fundamental's phasor
        double decay = 1.0;         // exp(-offset / decay time)
        double decayStep = 1.0;
        std::array<double, kHissPartials> hissRe{}, hissIm{};
    };

    void buildSpeech(uint64_t seed, double pauseMinS, double pauseMaxS);
    void buildMusic(uint64_t seed);
    void finishScore(double bandwidthHz);
    void seek(uint64_t pos);
    void startVoice(uint64_t globalIndex, uint64_t pos);
    void renderVoice(Voice& v, float* left, float* right, size_t n);
    uint64_t eventStart(uint64_t globalIndex) const;

    double m_rate;
    uint64_t m_period = 1;
    std::vector<Note> m_score;  // by start
    uint64_t m_longest = 0;
    uint64_t m_pos = 0;        // next sample to render
    uint64_t m_nextEvent = 0;  // global index: cycle x score size + index
    std::vector<Voice> m_voices;
    bool m_started = false;
};

}  // namespace sondrelix::signals

#endif  // SONDRELIX_TESTING_PROGRAMME_AUDIO_H
