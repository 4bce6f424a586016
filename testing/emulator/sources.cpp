// SPDX-License-Identifier: MIT
// The built-in scene sources: a carrier and white noise.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "msi_emulator.h"
#include "wide_loops.h"

namespace msiemu {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// out[k] += in[k] for n values, in an AVX2 copy where the processor has it.
MSIEMU_WIDE void addValues(float* __restrict out, const float* __restrict in, size_t n) {
    for (size_t k = 0; k < n; ++k) {
        out[k] += in[k];
    }
}

class Tone final : public SignalSource {
public:
    Tone(double freqHz, double levelDb)
        : m_freqHz(freqHz), m_amplitude(std::pow(10.0, levelDb / 20.0)) {}

    void render(double t0, double rateSps, double tunedHz, std::complex<float>* out,
                size_t n) override {
        double offset = m_freqHz - tunedHz;
        if (!reaches(rateSps, tunedHz)) {
            return;  // outside the band the converter sees
        }
        // Phase from absolute time keeps the carrier continuous across blocks and retunes.
        double cycles = std::fmod(offset * t0, 1.0);
        std::complex<double> phasor = std::polar(m_amplitude, kTwoPi * cycles);
        const std::complex<double> step = std::polar(1.0, kTwoPi * offset / rateSps);
        for (size_t k = 0; k < n; ++k) {
            out[k] += std::complex<float>(static_cast<float>(phasor.real()),
                                          static_cast<float>(phasor.imag()));
            phasor *= step;
        }
    }

    bool reaches(double rateSps, double tunedHz) const override {
        return std::fabs(m_freqHz - tunedHz) < rateSps / 2;
    }
    double centreHz() const override { return m_freqHz; }

private:
    double m_freqHz;
    double m_amplitude;
};

// White Gaussian noise read from a table of 16,384 values at a random place for every block:
// blocks of a few hundred samples from random places are as white as fresh noise, and cost a
// fraction of making it (Box-Muller per sample took about 40 ns, a tenth of a core at 2.4 MS/s).
// At 128 KB the table stays in the second-level cache through a transfer's blocks; at 512 KB
// reading it missed there and was a tenth of the emulator's time at 6 MS/s.
class Noise final : public SignalSource {
public:
    Noise(double levelDb, uint32_t seed) : m_state(seed ? seed : 1), m_table(kTableSize) {
        const double sigma = std::pow(10.0, levelDb / 20.0) / std::sqrt(2.0);
        for (auto& v : m_table) {
            // Box-Muller: two uniforms give one complex Gaussian value.
            double u1 = (next() + 1.0) / 4294967297.0;
            double u2 = next() / 4294967296.0;
            double r = sigma * std::sqrt(-2.0 * std::log(u1));
            v = {static_cast<float>(r * std::cos(kTwoPi * u2)),
                 static_cast<float>(r * std::sin(kTwoPi * u2))};
        }
    }

    void render(double, double, double, std::complex<float>* out, size_t n) override {
        size_t k = 0;
        while (k < n) {
            const size_t at = next() & (kTableSize - 1);
            const size_t run = std::min(n - k, kTableSize - at);
            addValues(reinterpret_cast<float*>(out + k),
                      reinterpret_cast<const float*>(m_table.data() + at), 2 * run);
            k += run;
        }
    }

private:
    static constexpr size_t kTableSize = 16384;

    uint32_t next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }

    uint32_t m_state;
    std::vector<std::complex<float>> m_table;
};

class StreamSource final : public SignalSource {
public:
    StreamSource(double centreHz, double rateSps, IqGenerator generate, double levelDb)
        : m_centreHz(centreHz),
          m_rateSps(rateSps),
          m_generate(std::move(generate)),
          m_scale(static_cast<float>(std::pow(10.0, levelDb / 20.0))) {}

    void render(double t0, double rateSps, double tunedHz, std::complex<float>* out,
                size_t n) override {
        double offset = m_centreHz - tunedHz;
        double cycles = std::fmod(offset * t0, 1.0);
        std::complex<double> phasor = std::polar(1.0, kTwoPi * cycles);
        const std::complex<double> step = std::polar(1.0, kTwoPi * offset / rateSps);
        const double advance = m_rateSps / rateSps;  // source samples per receiver sample
        for (size_t k = 0; k < n; ++k) {
            size_t i = static_cast<size_t>(m_pos);
            ensure(i + 2);
            float frac = static_cast<float>(m_pos - static_cast<double>(i));
            std::complex<float> a(m_buf[2 * i], m_buf[2 * i + 1]);
            std::complex<float> b(m_buf[2 * i + 2], m_buf[2 * i + 3]);
            std::complex<float> v = (a + (b - a) * frac) * m_scale;
            out[k] += v
                      * std::complex<float>(static_cast<float>(phasor.real()),
                                            static_cast<float>(phasor.imag()));
            phasor *= step;
            m_pos += advance;
        }
        // Keep only what the next call can still reach.
        size_t keep = static_cast<size_t>(m_pos);
        if (keep > 4096) {
            m_buf.erase(m_buf.begin(), m_buf.begin() + static_cast<long>(2 * keep));
            m_pos -= static_cast<double>(keep);
        }
    }

    double centreHz() const override { return m_centreHz; }

private:
    void ensure(size_t pairs) {
        size_t have = m_buf.size() / 2;
        if (pairs <= have) {
            return;
        }
        size_t more = std::max<size_t>(pairs - have, 4096);
        m_buf.resize(2 * (have + more));
        m_generate(m_buf.data() + 2 * have, more);
    }

    double m_centreHz;
    double m_rateSps;
    IqGenerator m_generate;
    float m_scale;
    std::vector<float> m_buf;  // interleaved pairs from m_buf[0]
    double m_pos = 0.0;        // position of the next receiver sample, in source pairs
};

}  // namespace

std::shared_ptr<SignalSource> makeStreamSource(double centreHz, double rateSps,
                                               IqGenerator generate, double levelDb) {
    return std::make_shared<StreamSource>(centreHz, rateSps, std::move(generate), levelDb);
}

std::shared_ptr<SignalSource> makeTone(double freqHz, double levelDb) {
    return std::make_shared<Tone>(freqHz, levelDb);
}

std::shared_ptr<SignalSource> makeNoise(double levelDb, uint32_t seed) {
    return std::make_shared<Noise>(levelDb, seed);
}

}  // namespace msiemu
