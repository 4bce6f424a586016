// SPDX-License-Identifier: MIT
// Scene sources built from the test signal generators: FM broadcast stations with RDS, voice
// channels in narrow FM or AM that key on and off, wideband data carriers and aircraft sending
// extended squitters. Each renders only when its signal falls inside the band the receiver sees,
// and then at the receiver's own rate: the slow message (multiplex, voice) is made at its own
// rate, brought to a few times that through a low-pass filter and read linearly between those
// samples, and the carrier comes from a sine table, so a scene with many signals stays cheap to
// run for hours.
#include <algorithm>
#include <cmath>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "air_traffic.h"
#include "broadcast_multiplex.h"
#include "digital_carrier.h"
#include "keying.h"
#include "msi_emulator.h"
#include "programme_audio.h"
#include "render_kit.h"

namespace msiemu {
namespace {

namespace sig = sondrelix::signals;

// The slow messages are read at a few times their own rate (see kit::upsampled): twice for a
// broadcast's multiplex, whose leftover images then lie 400 kHz out and more, over 80 dB under
// the carrier, and four times for a voice. (Four times for the multiplex too made the shortest
// runs of synthFm below three samples at 2.4 MS/s, and the emulator twice as dear there.)
constexpr int kMultiplexUpsampling = 2;
constexpr int kVoiceUpsampling = 4;

float amplitudeOf(double levelDb) {
    return static_cast<float>(std::pow(10.0, levelDb / 20.0));
}

// True when all of a signal of the given half width at offset (Hz from the tuned frequency) lies
// inside the band a receiver sampling at sps sees. One that only reaches into it is not drawn: the
// part beyond the edge would come back in at the other edge (a station 1.3 MHz above the centre
// of a 2.4 MS/s band showed 1.1 MHz below it).
bool inBand(double offset, double halfWidth, double sps) {
    return std::fabs(offset) + halfWidth < sps / 2;
}

// A carrier modulated in frequency (the message in hertz of deviation) or in amplitude (the
// message is the envelope), optionally keyed.
class Modulated final : public SignalSource {
public:
    enum class Kind { fm, am };

    Modulated(Kind kind, double freqHz, double levelDb, double halfWidthHz,
              kit::MessageBuffer message, sig::KeyingSchedule keying)
        : m_kind(kind),
          m_freqHz(freqHz),
          m_amplitude(amplitudeOf(levelDb)),
          m_halfWidthHz(halfWidthHz),
          m_message(std::move(message)),
          m_keying(std::move(keying)) {}

    void render(double t0, double sps, double tunedHz, std::complex<float>* out,
                size_t n) override {
        const double offset = m_freqHz - tunedHz;
        if (n == 0 || !reaches(sps, tunedHz)) {
            return;
        }
        int64_t first = 0;
        if (!m_clock.follow(t0, sps, tunedHz, n, &first)) {
            m_phase = static_cast<uint64_t>(kit::phaseAt(offset, t0)) << 16;
        }
        const double t1 = t0 + static_cast<double>(n) / sps;
        bool ramped = false;
        if (!m_keying.alwaysOn()) {
            const sig::KeyingSchedule::Span span = m_keying.spanAround(t0);
            if (span.start >= t1) {
                return;  // off the air for the whole block
            }
            const double ramp = sig::KeyingSchedule::kRampS;
            ramped = t0 < span.start + ramp || t1 > span.end - ramp;
        }
        const float* gain = nullptr;
        if (ramped) {
            m_gain.resize(n);
            for (size_t k = 0; k < n; ++k) {
                m_gain[k] = static_cast<float>(m_keying.level(t0 + static_cast<double>(k) / sps));
            }
            gain = m_gain.data();
        }
        // Message samples by fractional index: position pos0 + k x step for receiver sample k.
        // (A stream that began before its scene was set starts before time 0: the message then
        // starts at its beginning.)
        const double rate = m_message.rate();
        const double pos0 = std::max(t0, 0.0) * rate;
        const double step = rate / sps;
        const auto i0 = static_cast<uint64_t>(std::floor(pos0));
        const auto last =
            static_cast<uint64_t>(std::floor(pos0 + static_cast<double>(n) * step)) + 1;
        const float* m = m_message.window(i0, last);
        const double frac = pos0 - static_cast<double>(i0);
        if (m_kind == Kind::fm) {
            synthFm(offset, sps, m, frac, step, gain, out, n);
        } else {
            synthAm(offset, sps, m, frac, step, gain, out, n);
        }
    }

    bool reaches(double sps, double tunedHz) const override {
        return inBand(m_freqHz - tunedHz, m_halfWidthHz, sps);
    }
    double centreHz() const override { return m_freqHz; }

private:
    // The oscillator's phase: turns in 64 bits with a 48-bit fraction, so that a phase step can
    // change by less than one 32-bit unit a sample.
    static constexpr double kTurn = 281474976710656.0;  // 2^48
    static size_t index(uint64_t phase) {
        return (phase >> (48 - kit::kSineBits)) & ((size_t{1} << kit::kSineBits) - 1);
    }

    // Receiver samples between two message samples form one run: along it the frequency (FM) or
    // the envelope (AM) changes by a fixed amount a sample, so the inner loop only adds.
    // A run's length is its span in receiver samples truncated plus one, from a multiplication:
    // a division and a ceil (a library call below SSE4.1) a run were half the FM synthesis at
    // 2.4 MS/s, where runs are ten samples long. A span that is a whole number, or rounding,
    // ends a run a sample late, which reads the line a hair past its end.
    template <typename Sample>
    void runs(const float* m, double frac, double step, size_t n, Sample sample) {
        const double perStep = 1.0 / step;
        size_t j = 0, k = 0;
        while (k < n) {
            const auto run =
                std::min<size_t>(n - k, static_cast<size_t>((1.0 - frac) * perStep) + 1);
            sample(k, run, m[j] + (m[j + 1] - m[j]) * frac, (m[j + 1] - m[j]) * step);
            k += run;
            frac += static_cast<double>(run) * step;
            while (frac >= 1.0) {
                frac -= 1.0;
                ++j;
            }
        }
    }

    void synthFm(double offset, double sps, const float* m, double frac, double step,
                 const float* gain, std::complex<float>* out, size_t n) {
        const double scale = kTurn / sps;
        const float amplitude = m_amplitude;
        const std::complex<float>* sine = kit::sineTable();
        uint64_t phase = m_phase;
        const float* table = reinterpret_cast<const float*>(sine);
        float* __restrict o = reinterpret_cast<float*>(out);
        runs(m, frac, step, n, [&](size_t k, size_t run, double hz, double slope) {
            auto inc = static_cast<int64_t>((offset + hz) * scale);
            const auto rise = static_cast<int64_t>(slope * scale);
            if (gain == nullptr) {
#if defined(__SSE2__)
                // I and Q as one 8-byte load, multiply, add and store: half the instructions of
                // two scalar lanes, which the compiler does not pair by itself.
                const __m128 a = _mm_set1_ps(amplitude);
                for (size_t r = k; r < k + run; ++r) {
                    phase += static_cast<uint64_t>(inc);
                    inc += rise;
                    const __m128 v = _mm_loadl_pi(
                        _mm_setzero_ps(), reinterpret_cast<const __m64*>(table + 2 * index(phase)));
                    __m128 acc =
                        _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(o + 2 * r));
                    acc = _mm_add_ps(acc, _mm_mul_ps(a, v));
                    _mm_storel_pi(reinterpret_cast<__m64*>(o + 2 * r), acc);
                }
#else
                for (size_t r = k; r < k + run; ++r) {
                    phase += static_cast<uint64_t>(inc);
                    inc += rise;
                    const float* v = table + 2 * index(phase);
                    o[2 * r] += amplitude * v[0];
                    o[2 * r + 1] += amplitude * v[1];
                }
#endif
                return;
            }
            for (size_t r = k; r < k + run; ++r) {
                phase += static_cast<uint64_t>(inc);
                inc += rise;
                out[r] += amplitude * gain[r] * sine[index(phase)];
            }
        });
        m_phase = phase;
    }

    void synthAm(double offset, double sps, const float* m, double frac, double step,
                 const float* gain, std::complex<float>* out, size_t n) {
        const auto inc = static_cast<uint64_t>(static_cast<int64_t>(offset / sps * kTurn));
        const float amplitude = m_amplitude;
        const std::complex<float>* sine = kit::sineTable();
        uint64_t phase = m_phase;
        runs(m, frac, step, n, [&](size_t k, size_t run, double env, double slope) {
            auto e = static_cast<float>(env);
            const auto rise = static_cast<float>(slope);
            for (size_t r = k; r < k + run; ++r) {
                out[r] += (gain ? amplitude * gain[r] : amplitude) * e * sine[index(phase)];
                phase += inc;
                e += rise;
            }
        });
        m_phase = phase;
    }

    Kind m_kind;
    double m_freqHz;
    float m_amplitude;
    double m_halfWidthHz;
    kit::MessageBuffer m_message;
    sig::KeyingSchedule m_keying;
    kit::BlockClock m_clock;
    uint64_t m_phase = 0;
    std::vector<float> m_gain;
};

class DigitalCarrier final : public SignalSource {
public:
    DigitalCarrier(double freqHz, double levelDb, double widthHz, uint64_t seed)
        : m_freqHz(freqHz), m_amplitude(amplitudeOf(levelDb)), m_widthHz(widthHz), m_seed(seed) {}

    void render(double t0, double sps, double tunedHz, std::complex<float>* out,
                size_t n) override {
        const double offset = m_freqHz - tunedHz;
        if (n == 0 || !reaches(sps, tunedHz)) {
            return;
        }
        if (m_loopSps != sps) {
            // 65,536 samples: lines 37 Hz apart at 2.4 MS/s, 183 Hz at 12 MS/s.
            m_loop = sig::digitalCarrierLoop(sps, m_widthHz, 65536, m_seed);
            m_loopSps = sps;
        }
        int64_t first = 0;
        if (!m_clock.follow(t0, sps, tunedHz, n, &first)) {
            m_phase = kit::phaseAt(offset, t0);
        }
        const uint32_t inc = kit::phaseStep(offset, sps);
        const size_t mask = m_loop.size() - 1;
        const auto at = static_cast<size_t>(static_cast<uint64_t>(first)) & mask;
        const std::complex<float>* sine = kit::sineTable();
        for (size_t k = 0; k < n; ++k) {
            out[k] +=
                m_amplitude * m_loop[(at + k) & mask] * sine[m_phase >> (32 - kit::kSineBits)];
            m_phase += inc;
        }
    }

    bool reaches(double sps, double tunedHz) const override {
        return inBand(m_freqHz - tunedHz, m_widthHz / 2, sps);
    }
    double centreHz() const override { return m_freqHz; }

private:
    double m_freqHz;
    float m_amplitude;
    double m_widthHz;
    uint64_t m_seed;
    double m_loopSps = 0.0;
    std::vector<std::complex<float>> m_loop;
    kit::BlockClock m_clock;
    uint32_t m_phase = 0;
};

class Aircraft final : public SignalSource {
public:
    Aircraft(const sig::Flight& flight, double levelDb)
        : m_flight(flight), m_amplitude(amplitudeOf(levelDb)) {}

    void render(double t0, double sps, double tunedHz, std::complex<float>* out,
                size_t n) override {
        const double offset = sig::kModesCarrierHz - tunedHz;
        if (n == 0 || !reaches(sps, tunedHz)) {
            return;
        }
        int64_t first = 0;
        m_clock.follow(t0, sps, tunedHz, n, &first);
        const double t1 = t0 + static_cast<double>(n) / sps;
        // Bursts that began up to one squitter before the block still reach into it.
        const double from = t0 - sig::kSquitterSeconds;
        if (!(from >= m_windowFrom && t1 <= m_windowTo)) {
            // The schedule a quarter of a second at a time: worked out per block, for a few
            // hundred samples, it was a tenth of the emulator's time at 6 MS/s.
            m_bursts.clear();
            m_windowFrom = from;
            m_windowTo = std::max(t1, from + kWindowS);
            sig::squittersBetween(m_flight, m_windowFrom, m_windowTo, m_bursts);
        }
        const double cycles = offset * t0;
        const double phase = 2.0 * 3.141592653589793 * (cycles - std::floor(cycles));
        auto s = std::lower_bound(
            m_bursts.begin(), m_bursts.end(), from,
            [](const sig::TimedSquitter& burst, double at) { return burst.at < at; });
        for (; s != m_bursts.end() && s->at < t1; ++s) {
            const int64_t start = std::llround(s->at * sps) - first;
            sig::addSquitterBurst(reinterpret_cast<float*>(out), n, sps, start, s->message,
                                  m_amplitude, offset, phase);
        }
    }

    // Half-microsecond pulses spread about 1 MHz either side of the carrier. They are drawn
    // sample by sample at the receiver's rate, so a band that holds only part of their spread
    // sees that part (a 2 MS/s band centred on them, as Mode S tools take it).
    bool reaches(double sps, double tunedHz) const override {
        return std::fabs(sig::kModesCarrierHz - tunedHz) - 1e6 < sps / 2;
    }
    double centreHz() const override { return sig::kModesCarrierHz; }

private:
    static constexpr double kWindowS = 0.25;

    sig::Flight m_flight;
    float m_amplitude;
    kit::BlockClock m_clock;
    // Every squitter sent in [m_windowFrom, m_windowTo), by time.
    std::vector<sig::TimedSquitter> m_bursts;
    double m_windowFrom = 0.0, m_windowTo = -1.0;
};

}  // namespace

std::shared_ptr<SignalSource> makeBroadcast(const BroadcastStation& station) {
    sig::BroadcastProgramme p;
    p.style = station.speech ? sig::ProgrammeStyle::speech : sig::ProgrammeStyle::music;
    p.seed = station.seed;
    p.stereo = station.stereo;
    p.rds = !station.ps.empty() || !station.rt.empty();
    p.station.pi = station.pi;
    p.station.pty = station.pty;
    p.station.tp = station.tp;
    p.station.ps = station.ps;
    p.station.rt = station.rt;
    auto mpx = std::make_shared<sig::BroadcastMultiplex>(p);
    // The multiplex reaches 59.4 kHz (RDS); its first image at 228 kHz starts at 168.6 kHz.
    constexpr double kRate = sig::BroadcastMultiplex::kRateHz;
    kit::MessageBuffer message(
        kMultiplexUpsampling * kRate,
        kit::upsampled(
            kRate, kMultiplexUpsampling, 60'000.0, kRate - 60'000.0,
            [mpx](uint64_t first, float* out, size_t n) { mpx->render(first, out, n); }));
    return std::make_shared<Modulated>(Modulated::Kind::fm, station.freqHz, station.levelDb,
                                       100'000.0, std::move(message),
                                       sig::KeyingSchedule(0.0, 0.0, 0));  // always on
}

std::shared_ptr<SignalSource> makeVoiceChannel(const VoiceChannel& channel) {
    constexpr double kVoiceRateHz = 24'000.0;
    // A handheld's audio chain: pre-emphasis (the receivers' voice de-emphasis is 300 us), then
    // a soft limiter so that speech keeps the carrier near full deviation or depth most of the
    // time, as a talker close to the microphone does, and the low-pass after the limiter that
    // keeps its harmonics off the neighbouring channels (3 kHz, 80 dB down from 6 kHz; with the
    // harmonics left on, an AM carrier carried sidebands 45 dB down 25 kHz away).
    struct Voice {
        sig::ProgrammeAudio audio;
        std::vector<float> spare;
        double b0 = 1, b1 = 0, a1 = 0, x1 = 0, y1 = 0;
    };
    // Radios taking turns share the seed of their keying pattern, not their talker.
    const uint64_t talker = channel.seed + static_cast<uint64_t>(channel.turn - 1) * 7919u;
    auto voice = std::make_shared<Voice>(Voice{
        sig::ProgrammeAudio(sig::ProgrammeStyle::radioVoice, kVoiceRateHz, 3'000.0, talker), {}});
    {
        const double k = 2.0 * kVoiceRateHz;
        const double t1 = 300e-6, t2 = 1.0 / (2.0 * 3.141592653589793 * 6'000.0);
        voice->b0 = (1 + k * t1) / (1 + k * t2);
        voice->b1 = (1 - k * t1) / (1 + k * t2);
        voice->a1 = (1 - k * t2) / (1 + k * t2);
    }
    const bool am = channel.am;
    const double scale = am ? channel.depth : channel.deviationHz;
    kit::MessageFn audio = [voice, am, scale](uint64_t first, float* out, size_t n) {
        Voice& v = *voice;
        v.spare.resize(n);
        v.audio.render(first, out, v.spare.data(), n);
        constexpr double kDrive = 3.0;
        const double norm = 1.0 / std::tanh(kDrive);
        for (size_t k = 0; k < n; ++k) {
            const double y = v.b0 * out[k] + v.b1 * v.x1 - v.a1 * v.y1;
            v.x1 = out[k];
            v.y1 = y;
            const double limited = norm * std::tanh(kDrive * y);
            out[k] = static_cast<float>(am ? 1.0 + scale * limited : scale * limited);
        }
    };
    kit::MessageBuffer message(
        kVoiceUpsampling * kVoiceRateHz,
        kit::upsampled(kVoiceRateHz, kVoiceUpsampling, 3'000.0, 6'000.0, std::move(audio)));
    const double halfWidth = am ? 4'000.0 : channel.deviationHz + 3'000.0;
    return std::make_shared<Modulated>(am ? Modulated::Kind::am : Modulated::Kind::fm,
                                       channel.freqHz, channel.levelDb, halfWidth,
                                       std::move(message),
                                       sig::KeyingSchedule(channel.onS, channel.offS, channel.seed,
                                                           channel.turns, channel.turn - 1));
}

std::shared_ptr<SignalSource> makeDigitalCarrier(double freqHz, double levelDb, double widthHz,
                                                 uint64_t seed) {
    return std::make_shared<DigitalCarrier>(freqHz, levelDb, widthHz, seed);
}

std::shared_ptr<SignalSource> makeAircraft(const Flight& flight, double levelDb) {
    return std::make_shared<Aircraft>(flight, levelDb);
}

}  // namespace msiemu
