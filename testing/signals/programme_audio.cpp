// SPDX-License-Identifier: MIT
#include "programme_audio.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>

namespace sondrelix::signals {

namespace {

// Turns a seed into a score of notes and plays that score in an endless loop, mixing it to left
// and right from any position asked for. The constructor writes the score with times in samples;
// finishScore then trims it to the bandwidth and sorts it, which playback depends on. Rendering
// starts a voice for each note as it falls due, adds the running voices into the output and drops
// them at their end. A jump rebuilds the voices from their notes, so the sound follows from the
// position and not from earlier calls.
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Scaling the raw numbers by hand keeps a seed's draws the same everywhere: the standard fixes the
// output of mt19937_64 but leaves that of its distributions to each library. Draws come from one
// stream, so adding, removing or reordering one changes what follows it in the score.
class Dice {
public:
    explicit Dice(uint64_t seed) : m_rng(seed) {}
    double uniform(double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(m_rng() >> 11) * 0x1.0p-53;
    }
    // n must be above zero, since it is the divisor.
    int below(int n) { return static_cast<int>(m_rng() % static_cast<uint64_t>(n)); }
    bool chance(double p) { return uniform(0.0, 1.0) < p; }

private:
    std::mt19937_64 m_rng;
};

// Resonance of a formant (centre and half-width in Hz) at frequency f.
double formant(double f, double centre, double width) {
    const double x = (f - centre) / width;
    return 1.0 / (1.0 + x * x);
}

// Twelve notes double the frequency: 69 is 440 Hz, 57 is 220 Hz and 45 is 110 Hz.
double midiHz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// A number in [0, 1) drawn from a key.
double unitAt(uint64_t key) {
    uint64_t x = key * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
    x = (x ^ (x >> 31)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 29)) * 0x94D049BB133111EBull;
    return static_cast<double>((x ^ (x >> 32)) >> 11) * 0x1.0p-53;
}

// The pitch is held for 16 samples at a time; the fundamental's phase (in turns) after `offset`
// samples of a note starting at f0 Hz and gliding by `glide` Hz a sample follows those steps
// exactly, so a seek lands where rendering on would have.
double cyclesAfter(double f0, double glide, uint64_t offset, double rate) {
    // Whole step c adds 16 (f0 + 16 glide c) to the sum; over all whole steps the glide part comes
    // to 128 glide chunks (chunks - 1). The rest runs at the pitch of the step it is in. For
    // offset 40 that is 2 steps and 8 samples: 40 f0 + 512 glide, divided by the rate.
    const auto chunks = static_cast<double>(offset / 16);
    const auto rest = static_cast<double>(offset % 16);
    return (16.0 * chunks * f0 + 128.0 * glide * chunks * (chunks - 1.0)
            + rest * (f0 + 16.0 * glide * chunks))
           / rate;
}

}  // namespace

ProgrammeAudio::ProgrammeAudio(ProgrammeStyle style, double rateHz, double bandwidthHz,
                               uint64_t seed)
    : m_rate(rateHz > 0.0 ? rateHz : 48'000.0) {
    switch (style) {
        case ProgrammeStyle::speech:
            buildSpeech(seed, 0.35, 1.1);
            break;
        case ProgrammeStyle::radioVoice:
            buildSpeech(seed, 0.1, 0.3);
            break;
        case ProgrammeStyle::music:
            buildMusic(seed);
            break;
    }
    // The cap below half the rate keeps partials and hiss tones from folding back: at 45,600 Hz
    // nothing above 20,520 Hz is kept, whatever bandwidth is asked for.
    finishScore(std::min(bandwidthHz, 0.45 * m_rate));
}

// Phrases of 4 to 12 syllables with falling pitch, and silence between them.
void ProgrammeAudio::buildSpeech(uint64_t seed, double pauseMinS, double pauseMaxS) {
    // Both speech styles draw in the same order, so one seed gives them the same voice and
    // syllables; the pauses between phrases differ.
    Dice dice(seed * 2 + 1);
    const bool high = dice.chance(0.5);
    const double base = high ? dice.uniform(175.0, 225.0) : dice.uniform(95.0, 130.0);
    // First and second formants of six vowels (Hz).
    static constexpr double kVowels[][2] = {
        {730, 1090},
        {530, 1840},
        {270, 2290},
        {570, 840 },
        {300, 870 },
        {660, 1720},
    };
    double t = dice.uniform(0.0, 0.3);
    // The limit is tested between phrases only, so the last phrase is finished and its pause
    // becomes part of the period before the score repeats.
    while (t < 60.0) {
        const int syllables = 4 + dice.below(9);
        for (int s = 0; s < syllables; ++s) {
            const double duration = dice.uniform(0.12, 0.28);
            Note n;
            n.start = static_cast<uint64_t>(t * m_rate);
            n.length = static_cast<uint64_t>(duration * m_rate);
            n.attackS = 0.02f;
            n.releaseS = 0.04f;
            const double gain = dice.uniform(0.6, 1.0);
            if (dice.chance(0.18)) {
                n.hiss = static_cast<float>(0.35 * gain);
                n.hissLowHz = 1800.0f;
                n.hissHighHz = 7000.0f;
            } else {
                const double along = syllables > 1 ? static_cast<double>(s) / (syllables - 1) : 0;
                // The pitch factor falls from 1.15 on the first syllable to 0.90 on the last: a
                // base of 120 Hz goes from 138 to 108 Hz before the random 5 percent either way.
                const double f0 = base * (1.15 - 0.25 * along) * dice.uniform(0.95, 1.05);
                n.f0Start = static_cast<float>(f0);
                n.f0End = static_cast<float>(f0 * dice.uniform(0.9, 1.08));
                const auto& vowel = kVowels[dice.below(6)];
                double sum = 0.0;
                n.partials = kMaxPartials;
                for (size_t k = 0; k < kMaxPartials; ++k) {
                    const double f = f0 * static_cast<double>(k + 1);
                    const double tilt = 1.0 / (1.0 + f / 600.0);
                    const double lowCut = f < 250.0 ? f / 250.0 : 1.0;
                    const double a =
                        tilt * lowCut
                        * (formant(f, vowel[0], 90.0) + 0.7 * formant(f, vowel[1], 130.0)
                           + 0.25 * formant(f, 2600.0, 250.0));
                    n.partial[k] = static_cast<float>(a);
                    sum += a;
                }
                for (size_t k = 0; k < kMaxPartials; ++k) {
                    // Scales the partials to add up to 0.9 gain whatever the pitch and vowel. As
                    // no sine exceeds 1, the voiced sum stays within that before the envelope and
                    // panning.
                    n.partial[k] = static_cast<float>(n.partial[k] * 0.9 * gain / sum);
                }
            }
            m_score.push_back(n);
            t += duration + dice.uniform(0.015, 0.06);
        }
        t += dice.uniform(pauseMinS, pauseMaxS);
    }
    m_period = static_cast<uint64_t>(t * m_rate);
}

// A four-chord loop over 24 bars: chord pad, bass, kick, snare, hi-hat and a wandering melody.
void ProgrammeAudio::buildMusic(uint64_t seed) {
    Dice dice(seed * 2 + 1);
    const double beat = 60.0 / dice.uniform(96.0, 128.0);
    const int root = 45 + dice.below(12);
    static constexpr int kMajor[] = {0, 2, 4, 5, 7, 9, 11};
    static constexpr int kMinor[] = {0, 2, 3, 5, 7, 8, 10};
    const int* scale = dice.chance(0.5) ? kMajor : kMinor;
    static constexpr int kLoops[][4] = {
        {0, 4, 5, 3},
        {5, 3, 0, 4},
        {0, 5, 3, 4},
        {1, 4, 0, 5}
    };
    const int* loop = kLoops[dice.below(4)];
    // Scale steps past the seventh carry on an octave up: step 9 is 12 + scale[2], so 16 semitones
    // in major and 15 in minor. d must not be negative.
    auto degree = [&](int d) { return 12 * (d / 7) + scale[d % 7]; };
    auto add = [&](double at, double length, double f0, std::initializer_list<float> partials,
                   double amplitude, double decay, float left, float right) {
        Note n;
        n.start = static_cast<uint64_t>(at * m_rate);
        n.length = static_cast<uint64_t>(length * m_rate);
        n.f0Start = n.f0End = static_cast<float>(f0);
        for (float p : partials) {
            n.partial[n.partials++] = static_cast<float>(p * amplitude);
        }
        n.attackS = 0.005f;
        n.decayS = static_cast<float>(decay);
        n.releaseS = 0.02f;
        n.left = left;
        n.right = right;
        m_score.push_back(n);
        // The pointer is for adjusting the note just added; the next add may move the notes, so
        // callers finish with it first.
        return &m_score.back();
    };
    constexpr int kBars = 24;
    int melody = 9 + dice.below(4);
    for (int bar = 0; bar < kBars; ++bar) {
        // Worked out from the bar number rather than summed bar by bar, so rounding does not pile
        // up over the loop.
        const double t0 = bar * 4 * beat;
        const int chord = loop[bar % 4];
        static constexpr float kPan[3][2] = {
            {0.8f,  0.3f },
            {0.55f, 0.55f},
            {0.3f,  0.8f }
        };
        for (int v = 0; v < 3; ++v) {
            // Every second scale step makes the chord: for chord 4 the steps are 4, 6 and 8, in
            // major 7, 11 and 14 semitones above the root.
            Note* pad = add(t0, 4 * beat, midiHz(root + 24 + degree(chord + 2 * v)), {1.0f, 0.3f},
                            0.07, 4.0, kPan[v][0], kPan[v][1]);
            pad->attackS = 0.15f;
            pad->releaseS = 0.2f;
        }
        const double bass = midiHz(root + degree(chord));
        for (double at : {0.0, 2.0, 2.5}) {
            add(t0 + at * beat, 0.45 * beat, bass, {1.0f, 0.5f, 0.15f}, 0.26, 0.5, 0.6f, 0.6f);
        }
        for (int b = 0; b < 4; ++b) {
            const double tb = t0 + b * beat;
            if (b % 2 == 0) {
                Note* kick = add(tb, 0.25, 110.0, {1.0f}, 0.45, 0.08, 0.6f, 0.6f);
                // Unlike the other notes from add, the kick glides, from 110 down to 45 Hz over
                // its quarter second.
                kick->f0End = 45.0f;
            } else {
                Note* snare = add(tb, 0.2, 180.0, {0.1f}, 1.0, 0.07, 0.55f, 0.6f);
                snare->hiss = 0.22f;
                snare->hissLowHz = 1000.0f;
                snare->hissHighHz = 8000.0f;
            }
            for (double half : {0.0, 0.5}) {
                Note* hat = add(tb + half * beat, 0.06, 0.0, {}, 1.0, 0.02, 0.7f, 0.4f);
                hat->hiss = 0.08f;
                hat->hissLowHz = 6000.0f;
                hat->hissHighHz = 15000.0f;
            }
            if (dice.chance(0.85)) {
                // Moves at most two scale steps either way. The clamp keeps the melody in range
                // and its step number valid for degree; after each note it may drift one step
                // more.
                melody = std::clamp(melody + dice.below(5) - 2, 7, 16);
                const bool eighths = dice.chance(0.3);
                for (int e = 0; e < (eighths ? 2 : 1); ++e) {
                    const double length = (eighths ? 0.5 : 1.0) * beat;
                    add(tb + e * length, 0.9 * length, midiHz(root + 24 + degree(melody)),
                        {1.0f, 0.35f, 0.15f, 0.05f}, 0.2, 0.35, 0.45f, 0.6f);
                    melody = std::clamp(melody + dice.below(3) - 1, 7, 16);
                }
            }
        }
    }
    m_period = static_cast<uint64_t>(kBars * 4 * beat * m_rate);
}

void ProgrammeAudio::finishScore(double bandwidthHz) {
    // The key counts on through the hiss notes in the order they were built, so each tone gets its
    // own frequency and phase. Working through the score after the sort would hand out different
    // ones.
    uint64_t key = 0;
    for (Note& n : m_score) {
        if (n.hiss > 0.0f) {
            const double hi = std::min<double>(n.hissHighHz, bandwidthHz);
            // Holding the low edge to 0.6 of the high one keeps the band open when the bandwidth
            // cuts into it: 6,000 to 15,000 Hz under a 5,000 Hz limit becomes 3,000 to 5,000 Hz.
            const double lo = std::min<double>(n.hissLowHz, 0.6 * hi);
            for (size_t k = 0; k < kHissPartials; ++k) {
                n.hissHz[k] = static_cast<float>(lo + (hi - lo) * unitAt(++key));
                n.hissPhase[k] = static_cast<float>(kTwoPi * unitAt(++key));
            }
        }
        // The higher end of the glide decides, so no partial crosses the limit midway. With a top
        // pitch of 300 Hz and a limit of 3,000 Hz, at most 10 partials remain.
        const double top = std::max(n.f0Start, n.f0End);
        while (n.partials > 0 && top * static_cast<double>(n.partials) > bandwidthHz) {
            n.partial[--n.partials] = 0.0f;
        }
        // The glide divides by the length, and render needs each new voice to last at least one
        // sample.
        n.length = std::max<uint64_t>(n.length, 1);
        m_longest = std::max(m_longest, n.length);
    }
    std::stable_sort(m_score.begin(), m_score.end(),
                     [](const Note& a, const Note& b) { return a.start < b.start; });
    // A period longer than the last start keeps eventStart in order across the repeat, and at
    // least 1 keeps seek from dividing by zero.
    m_period = std::max<uint64_t>(m_period, m_score.empty() ? 1 : m_score.back().start + 1);
}

// Notes are numbered on through the repeats: with 100 notes, index 250 is note 50 of the third
// pass. The score must not be empty; render and seek return before getting here if it is.
uint64_t ProgrammeAudio::eventStart(uint64_t globalIndex) const {
    const uint64_t size = m_score.size();
    return (globalIndex / size) * m_period + m_score[globalIndex % size].start;
}

void ProgrammeAudio::startVoice(uint64_t globalIndex, uint64_t pos) {
    const Note& n = m_score[globalIndex % m_score.size()];
    Voice v;
    v.note = static_cast<size_t>(globalIndex % m_score.size());
    const uint64_t start = eventStart(globalIndex);
    v.end = start + n.length;
    // pos must not lie before the note's start, or this unsigned difference wraps.
    v.offset = pos - start;
    const double tau = static_cast<double>(v.offset) / m_rate;
    const double glide = (n.f0End - n.f0Start) / static_cast<double>(n.length);
    const double cycles = cyclesAfter(n.f0Start, glide, v.offset, m_rate);
    // Dropping the whole turns first keeps the angle small, so a voice picked up late in a note
    // loses little precision.
    v.re = std::cos(kTwoPi * (cycles - std::floor(cycles)));
    v.im = std::sin(kTwoPi * (cycles - std::floor(cycles)));
    v.decay = std::exp(-tau / n.decayS);
    v.decayStep = std::exp(-1.0 / (n.decayS * m_rate));
    for (size_t k = 0; k < kHissPartials && n.hiss > 0.0f; ++k) {
        const double turns = n.hissHz[k] * static_cast<double>(v.offset) / m_rate;
        const double a = kTwoPi * (turns - std::floor(turns)) + n.hissPhase[k];
        v.hissRe[k] = std::cos(a);
        v.hissIm[k] = std::sin(a);
    }
    m_voices.push_back(v);
}

void ProgrammeAudio::seek(uint64_t pos) {
    m_voices.clear();
    m_started = true;
    m_pos = pos;
    if (m_score.empty()) {
        return;
    }
    const uint64_t size = m_score.size();
    const uint64_t cycle = pos / m_period;
    // Going back one period finds notes still sounding across the repeat. That is enough because
    // the longest note, a four-beat pad, is far shorter than the score.
    uint64_t g = cycle > 0 ? (cycle - 1) * size : 0;
    for (; eventStart(g) < pos; ++g) {
        if (eventStart(g) + m_score[g % size].length > pos) {
            startVoice(g, pos);
        }
    }
    // Notes starting exactly at pos are left for render to start, so they are not started twice.
    m_nextEvent = g;
}

void ProgrammeAudio::renderVoice(Voice& v, float* left, float* right, size_t n) {
    const Note& note = m_score[v.note];
    // At least one sample, so a zero attack or release does not divide by zero in the envelope.
    const double attack = std::max(1.0, note.attackS * m_rate);
    const double release = std::max(1.0, note.releaseS * m_rate);
    const auto length = static_cast<double>(note.length);
    const double glide = (note.f0End - note.f0Start) / length;
    double stepRe = 1.0, stepIm = 0.0;
    std::array<std::complex<double>, kHissPartials> hissStep{};
    // Sixteen tones of equal amplitude: their sum has the hiss amplitude as its RMS.
    const double hissScale = note.hiss * std::sqrt(2.0 / kHissPartials);
    for (size_t k = 0; k < kHissPartials && note.hiss > 0.0f; ++k) {
        hissStep[k] = std::polar(1.0, kTwoPi * note.hissHz[k] / m_rate);
        // Put the phasors back on the unit circle once a block.
        const double m = 1.0 / std::hypot(v.hissRe[k], v.hissIm[k]);
        v.hissRe[k] *= m;
        v.hissIm[k] *= m;
    }
    for (size_t i = 0; i < n; ++i, ++v.offset) {
        const auto off = static_cast<double>(v.offset);
        // The step is not stored in the voice, so it is also needed at the start of a call. The
        // pitch is still that of the enclosing 16-sample step: offset 37 uses 32, so where a block
        // begins does not alter the sound.
        if (note.partials > 0 && (i == 0 || (v.offset & 15u) == 0)) {
            // The pitch glides: the step follows it every 16 samples, and the phasor is put
            // back on the unit circle so rounding never builds up.
            const auto held = static_cast<double>(v.offset & ~uint64_t{15});
            const double w = kTwoPi * (note.f0Start + glide * held) / m_rate;
            stepRe = std::cos(w);
            stepIm = std::sin(w);
            const double m = 1.0 / std::hypot(v.re, v.im);
            v.re *= m;
            v.im *= m;
        }
        double x = 0.0;
        // sin((k+1) p) = 2 cos(p) sin(k p) - sin((k-1) p): all harmonics from one phasor.
        double prev = 0.0, cur = v.im;
        const double twoCos = 2.0 * v.re;
        for (size_t k = 0; k < note.partials; ++k) {
            x += note.partial[k] * cur;
            const double next = twoCos * cur - prev;
            prev = cur;
            cur = next;
        }
        if (note.hiss > 0.0f) {
            double h = 0.0;
            for (size_t k = 0; k < kHissPartials; ++k) {
                h += v.hissIm[k];
                // The new real part waits in re because the next line still needs the old one.
                const double re =
                    v.hissRe[k] * hissStep[k].real() - v.hissIm[k] * hissStep[k].imag();
                v.hissIm[k] = v.hissRe[k] * hissStep[k].imag() + v.hissIm[k] * hissStep[k].real();
                v.hissRe[k] = re;
            }
            x += hissScale * h;
        }
        // With a 0.005 s attack at 48,000 Hz the rise takes 240 samples, so offset 120 is at half
        // level. The release falls the same way towards the note's end, and both multiply the
        // running decay.
        const double env =
            v.decay * std::min(1.0, off / attack) * std::min(1.0, (length - off) / release);
        x *= env;
        // Adds to the buffers, since several voices share them; render clears them beforehand.
        left[i] += static_cast<float>(x * note.left);
        right[i] += static_cast<float>(x * note.right);
        const double re = v.re * stepRe - v.im * stepIm;
        v.im = v.re * stepIm + v.im * stepRe;
        v.re = re;
        v.decay *= v.decayStep;
    }
}

void ProgrammeAudio::render(uint64_t first, float* left, float* right, size_t n) {
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
    if (m_score.empty()) {
        return;
    }
    if (!m_started || first != m_pos) {
        seek(first);
    }
    size_t done = 0;
    while (done < n) {
        // Starts every note due now, including several on the same sample. Afterwards the next
        // start lies ahead of m_pos, so the chunk below is at least one sample and the loop moves
        // on.
        while (eventStart(m_nextEvent) <= m_pos) {
            startVoice(m_nextEvent++, m_pos);
        }
        const uint64_t chunk = std::min<uint64_t>(n - done, eventStart(m_nextEvent) - m_pos);
        for (Voice& v : m_voices) {
            // Ended voices were removed after the previous chunk, so this unsigned difference is
            // above zero.
            const uint64_t len = std::min<uint64_t>(chunk, v.end - m_pos);
            renderVoice(v, left + done, right + done, static_cast<size_t>(len));
        }
        m_pos += chunk;
        done += static_cast<size_t>(chunk);
        std::erase_if(m_voices, [&](const Voice& v) { return v.end <= m_pos; });
    }
    // Voices that sound together can add up past full scale, so the limit is applied to the
    // finished mix.
    for (size_t i = 0; i < n; ++i) {
        left[i] = std::clamp(left[i], -1.0f, 1.0f);
        right[i] = std::clamp(right[i], -1.0f, 1.0f);
    }
}

}  // namespace sondrelix::signals
