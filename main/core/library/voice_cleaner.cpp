// SPDX-License-Identifier: MIT
#include "core/library/voice_cleaner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <numbers>

#include <QFile>

#include "core/library/clip_reader.h"
#include "core/library/complex_dft.h"
#include "core/signal/filter_design.h"
#include "core/signal/real_decimator.h"

namespace VoiceCleaner {

namespace {

constexpr int kTaps = 127;
constexpr double kCutoffHz = 3'600.0;  // clean(): the telephone band
// cleanForRecognizer(): everything the recogniser's filter bank hears (up to 6.8 kHz) in the
// pass band, and what folds back from above 8 kHz lands above that.
constexpr double kWidebandCutoffHz = 7'000.0;
constexpr size_t kShortest = 2'049;  // fewer decimated samples: no further clean-up
// e^(-2 pi 250 / 16,000): the corner of the high-pass lies near 250 Hz.
constexpr float kHighPass = 0.90649045f;
constexpr int kFrame = 512;
constexpr int kHop = 256;
constexpr int kBins = kFrame / 2 + 1;  // 0 .. 256; the others mirror them
// Decimator input per call: same output as one block, without a second copy of the clip.
constexpr size_t kChunk = 65'536;

void highPass(std::vector<float>& y) {
    float previousIn = 0.0f;
    float previousOut = 0.0f;
    for (float& v : y) {
        const float x = v;
        previousOut = kHighPass * (previousOut + x - previousIn);
        previousIn = x;
        v = previousOut;
    }
}

// The frame at `start` windowed through the forward transform.
void analyse(ComplexDft& dft, const float* y, const std::array<float, kFrame>& w) {
    std::complex<float>* in = dft.input();
    for (int j = 0; j < kFrame; ++j) {
        in[j] = {y[j] * w[static_cast<size_t>(j)], 0.0f};
    }
    dft.execute();
}

// Spectral gain: two passes over the frames. The first keeps only each frame's magnitudes
// (257 floats per 256 samples, a fifth of what keeping the spectra would take); the second
// recomputes each spectrum, which gives the same values, and overlap-adds the result back into
// `y` behind the frame it is working on.
void reduceNoise(std::vector<float>& y, ComplexDft& forward, ComplexDft& inverse) {
    const size_t n = y.size();
    std::array<float, kFrame> w;
    std::array<float, kFrame> w2;
    for (int j = 0; j < kFrame; ++j) {
        w[static_cast<size_t>(j)] =
            0.5f - 0.5f * static_cast<float>(std::cos(2.0 * std::numbers::pi * j / kFrame));
        w2[static_cast<size_t>(j)] = w[static_cast<size_t>(j)] * w[static_cast<size_t>(j)];
    }
    const size_t frames = (n - kFrame) / kHop + 1;

    std::vector<float> magnitudes(frames * kBins);
    for (size_t i = 0; i < frames; ++i) {
        analyse(forward, y.data() + i * kHop, w);
        const std::complex<float>* spectrum = forward.output();
        float* m = magnitudes.data() + i * kBins;
        for (int k = 0; k < kBins; ++k) {
            const float re = spectrum[k].real();
            const float im = spectrum[k].imag();
            m[k] = std::sqrt(re * re + im * im);
        }
    }

    std::array<float, kBins> floor;
    {
        std::vector<float> bin(frames);
        const size_t rank = 15 * frames / 100;
        for (int k = 0; k < kBins; ++k) {
            for (size_t i = 0; i < frames; ++i) {
                bin[i] = magnitudes[i * kBins + static_cast<size_t>(k)];
            }
            std::nth_element(bin.begin(), bin.begin() + static_cast<std::ptrdiff_t>(rank),
                             bin.end());
            floor[static_cast<size_t>(k)] = bin[rank];
        }
    }

    // Sum of the squared windows of every frame covering sample p, earliest frame first.
    auto weight = [&](size_t p) {
        float sum = 0.0f;
        const size_t last = std::min(frames - 1, p / kHop);
        const size_t first = p >= static_cast<size_t>(kFrame) ? (p - kFrame) / kHop + 1 : 0;
        for (size_t i = first; i <= last; ++i) {
            sum += w2[p - i * kHop];
        }
        return sum;
    };
    auto settle = [&](size_t p, float value) {
        const float wt = weight(p);
        y[p] = wt > 0.001f ? value / wt : value;
    };

    std::array<float, kBins> gain;
    gain.fill(1.0f);
    std::array<float, kFrame> pending{};  // output of samples base .. base + 511
    constexpr float kScale = 1.0f / kFrame;
    for (size_t i = 0; i < frames; ++i) {
        const size_t base = i * kHop;
        analyse(forward, y.data() + base, w);
        const float* m = magnitudes.data() + i * kBins;
        const std::complex<float>* spectrum = forward.output();
        std::complex<float>* in = inverse.input();
        for (int k = 0; k < kFrame; ++k) {
            in[k] = spectrum[k];
        }
        for (int k = 0; k < kBins; ++k) {
            const size_t ks = static_cast<size_t>(k);
            const float c =
                m[k] > 0.0f ? 0.6f * std::max(0.08f, 1.0f - 1.8f * floor[ks] / m[k]) : 0.048f;
            gain[ks] = c + 0.4f * gain[ks];
            in[k] *= gain[ks];
            if (k > 0 && k < kFrame / 2) {
                in[kFrame - k] *= gain[ks];
            }
        }
        inverse.execute();
        const std::complex<float>* r = inverse.output();
        for (int j = 0; j < kFrame; ++j) {
            pending[static_cast<size_t>(j)] += r[j].real() * kScale * w[static_cast<size_t>(j)];
        }
        // No later frame reaches base .. base + 255, and no later analysis reads it.
        for (int j = 0; j < kHop; ++j) {
            settle(base + static_cast<size_t>(j), pending[static_cast<size_t>(j)]);
        }
        std::copy(pending.begin() + kHop, pending.end(), pending.begin());
        std::fill(pending.begin() + kHop, pending.end(), 0.0f);
    }
    const size_t tail = frames * kHop;
    for (size_t p = tail; p < n; ++p) {
        const size_t j = p - tail;
        settle(p, j < static_cast<size_t>(kHop) ? pending[j] : 0.0f);
    }
}

void normalise(std::vector<float>& y) {
    float peak = 0.0f;
    for (float v : y) {
        peak = std::max(peak, std::fabs(v));
    }
    if (peak > 1e-6f) {
        // In double, so the loudest sample lands on 0.7 exactly.
        const double scale = 0.7 / static_cast<double>(peak);
        for (float& v : y) {
            v = static_cast<float>(static_cast<double>(v) * scale);
        }
    }
}

void put16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<unsigned char>(v >> (8 * i));
    }
}

std::vector<float> cleanUp(std::span<const float> samples, double inputRate, double cutoffHz) {
    // Below 16 kHz there is nothing to decimate; a NaN or absurd rate is no rate.
    if (!(inputRate >= kRate && inputRate <= 1e9)) {
        return {};
    }
    const int factor = static_cast<int>(inputRate / kRate);
    RealDecimator decimator(FilterDesign::lowpass(kTaps, cutoffHz, inputRate), factor);
    std::vector<float> y;
    y.reserve(samples.size() / static_cast<size_t>(factor));
    for (size_t at = 0; at < samples.size(); at += kChunk) {
        decimator.process(samples.subspan(at, std::min(kChunk, samples.size() - at)), y);
    }
    if (y.size() < kShortest) {
        return y;
    }
    highPass(y);
    try {
        ComplexDft forward(kFrame, ComplexDft::Direction::forward);
        ComplexDft inverse(kFrame, ComplexDft::Direction::inverse);
        reduceNoise(y, forward, inverse);
    } catch (const std::bad_alloc&) {
        return y;  // high-passed only
    }
    normalise(y);
    return y;
}

// The quietest 0.1 s of the cleaned clip, played forwards and backwards in turn until the lead-in
// is full: the recogniser's voice detector learns the clip's own background before the first
// word. (Zeros would teach it a floor that the background then rises far above, which it takes
// for speech.) The first and last frame are left out of the search: the clean-up leaves the
// window's attenuation at the start and zeros after the last whole frame. A clip too short to
// search leads in with zeros.
std::vector<float> leadIn(const std::vector<float>& y) {
    constexpr size_t kWindow = 1'600;
    constexpr size_t kStep = 160;
    std::vector<float> lead(kLeadInSamples, 0.0f);
    const size_t first = kFrame;
    if (y.size() < first + kWindow + kFrame) {
        return lead;
    }
    const size_t last = y.size() - kFrame - kWindow;  // the last start searched
    double energy = 0.0;
    for (size_t i = first; i < first + kWindow; ++i) {
        energy += static_cast<double>(y[i]) * y[i];
    }
    size_t best = first;
    double lowest = energy;
    for (size_t at = first + kStep; at <= last; at += kStep) {
        for (size_t i = at - kStep; i < at; ++i) {
            energy -= static_cast<double>(y[i]) * y[i];
        }
        for (size_t i = at + kWindow - kStep; i < at + kWindow; ++i) {
            energy += static_cast<double>(y[i]) * y[i];
        }
        if (energy < lowest) {
            lowest = energy;
            best = at;
        }
    }
    for (size_t i = 0; i < lead.size(); ++i) {
        const size_t turn = i / kWindow;
        const size_t j = i % kWindow;
        lead[i] = y[best + (turn % 2 == 0 ? j : kWindow - 1 - j)];
    }
    return lead;
}

}  // namespace

std::vector<float> clean(std::span<const float> samples, double inputRate) {
    return cleanUp(samples, inputRate, kCutoffHz);
}

std::vector<float> cleanForRecognizer(std::span<const float> samples, double inputRate) {
    const std::vector<float> y = cleanUp(samples, inputRate, kWidebandCutoffHz);
    if (y.empty()) {
        return y;
    }
    std::vector<float> out = leadIn(y);
    out.insert(out.end(), y.begin(), y.end());
    return out;
}

std::optional<Audio> read(const QString& path) {
    auto reader = ClipReader::open(path);
    if (!reader || reader->frames() > reader->sampleRate() * kMaxSeconds) {
        return std::nullopt;
    }
    Audio audio;
    audio.rate = reader->sampleRate();
    try {
        audio.samples.resize(static_cast<size_t>(reader->frames()));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    audio.samples.resize(reader->read(0, audio.samples.size(), audio.samples.data()));
    return audio;
}

bool write(std::span<const float> samples, double rate, const QString& path, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    constexpr std::uint64_t kMaxBytes = 0xFFFFFFFFull - 36;
    const std::uint64_t dataBytes = samples.size() * sizeof(float);
    if (!(rate >= 1.0 && rate <= 4e9) || dataBytes > kMaxBytes) {
        return fail(QStringLiteral("The audio doesn't fit a WAV file."));
    }
    const auto sampleRate = static_cast<std::uint32_t>(rate);
    std::array<unsigned char, 44> h{};
    std::memcpy(&h[0], "RIFF", 4);
    put32(&h[4], static_cast<std::uint32_t>(dataBytes + 36));
    std::memcpy(&h[8], "WAVEfmt ", 8);
    put32(&h[16], 16);
    put16(&h[20], 3);  // IEEE float
    put16(&h[22], 1);  // mono
    put32(&h[24], sampleRate);
    put32(&h[28], sampleRate * 4);
    put16(&h[32], 4);
    put16(&h[34], 32);
    std::memcpy(&h[36], "data", 4);
    put32(&h[40], static_cast<std::uint32_t>(dataBytes));

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return fail(file.errorString());
    }
    if (file.write(reinterpret_cast<const char*>(h.data()), 44) != 44
        || file.write(reinterpret_cast<const char*>(samples.data()), static_cast<qint64>(dataBytes))
               != static_cast<qint64>(dataBytes)
        || !file.flush()) {
        return fail(file.errorString());
    }
    file.close();
    return true;
}

}  // namespace VoiceCleaner
