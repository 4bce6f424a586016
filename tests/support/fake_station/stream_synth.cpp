// SPDX-License-Identifier: MIT
#include "stream_synth.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>

#include "signals.h"

namespace fakestation {

namespace {

// Builds the binary frames of a station's stream from generated signals. advance() is the driver:
// it turns a span of stream time into whatever status, spectrum, audio and I/Q frames fall due,
// and each maker fills a payload that frame() prefixes with its 8-byte header. Fractions of
// samples, the tone's phase and the ADPCM state carry over from call to call, so the output is
// continuous however the time is sliced. The calls must therefore come in stream order.
constexpr int kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Small differences (magnitudes 0 to 3) shrink the step by one place, larger ones grow it by 2 to
// 8. The second half repeats the first because bit 3 of a code is only the sign.
constexpr int kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// Shifting instead of copying memory gives the same bytes on any host. Higher bytes are dropped:
// 0x12345 in 2 bytes becomes 45 23.
void putLe(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

void putFloat(std::string& out, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    putLe(out, bits, 4);
}

void putDouble(std::string& out, double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    putLe(out, bits, 8);
}

// In-place radix-2 FFT; n a power of two.
void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // Bit-reversal reordering: j counts upwards with its bits mirrored, so for n = 8 it runs 4, 2,
    // 6 while i runs 1, 2, 3. The test i < j swaps each pair once; without it the second visit
    // would undo the first.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
    // Merges transforms of half the length into longer ones, doubling until the whole array is
    // covered. wn steps through the roots of unity by repeated multiplication.
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> w(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wn(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * wn;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wn *= w;
            }
        }
    }
}

std::string jsonText(const std::string& text) {
    std::string out(1, '"');
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace

std::string header(uint8_t type, uint32_t length) {
    std::string out;
    out.push_back(static_cast<char>(type));
    out.append(3, '\0');
    putLe(out, length, 4);
    return out;
}

std::string frame(uint8_t type, const std::string& payload) {
    return header(type, static_cast<uint32_t>(payload.size())) + payload;
}

// Successive approximation against step, step/2 and step/4, with bit 3 as the sign. From the
// initial state (predictor 0, step 7) a sample of 100 gives code 7, a delta of 7 + 3 + 1 = 11, so
// predictor 11 and index 8. The next step is 16, which is how the encoder catches up with a jump.
uint8_t AdpcmEncoder::encode(int16_t sample) {
    const int step = kStepTable[index];
    int diff = sample - predictor;
    uint8_t code = 0;
    if (diff < 0) {
        code = 8;
        diff = -diff;
    }
    int temp = step;
    if (diff >= temp) {
        code |= 4;
        diff -= temp;
    }
    temp >>= 1;
    if (diff >= temp) {
        code |= 2;
        diff -= temp;
    }
    temp >>= 1;
    if (diff >= temp) {
        code |= 1;
    }
    // Track the decoder exactly, so the encoder never drifts from what is heard.
    int delta = step >> 3;
    if (code & 4) {
        delta += step;
    }
    if (code & 2) {
        delta += step >> 1;
    }
    if (code & 1) {
        delta += step >> 2;
    }
    predictor =
        (code & 8) ? std::max(predictor - delta, -32768) : std::min(predictor + delta, 32767);
    index = std::clamp(index + kIndexTable[code], 0, 88);
    return code;
}

std::string audioPayload(uint32_t rate, const std::vector<int16_t>& samples, AdpcmEncoder& enc) {
    std::string out;
    putLe(out, rate, 4);
    putLe(out, samples.size(), 2);
    // The state is written before any sample is encoded, because a decoder must start from the
    // values the first code was made against.
    putLe(out, static_cast<uint16_t>(static_cast<int16_t>(enc.predictor)), 2);
    out.push_back(static_cast<char>(enc.index));
    out.append(3, '\0');
    for (size_t i = 0; i < samples.size(); i += 2) {
        const uint8_t low = enc.encode(samples[i]);
        // With an odd count the last high nibble is padding; it bypasses the encoder, so the state
        // stays in line with the real samples.
        const uint8_t high = i + 1 < samples.size() ? enc.encode(samples[i + 1]) : 0;
        out.push_back(static_cast<char>(low | (high << 4)));
    }
    return out;
}

std::string spectrumPayload(const std::vector<float>& levelsDb, float baseDb, float stepDb) {
    std::string out(16, '\0');
    putFloat(out, baseDb);
    putFloat(out, stepDb);
    putLe(out, levelsDb.size(), 2);
    out.append(2, '\0');
    for (const float db : levelsDb) {
        // With base -140 and step 0.5, a level of -100 dB becomes count 80. Levels outside -140 to
        // -12.5 dB are clamped to 0 or 255.
        const float count = std::round((db - baseDb) / stepDb);
        out.push_back(static_cast<char>(static_cast<uint8_t>(std::clamp(count, 0.0f, 255.0f))));
    }
    return out;
}

std::string iqPayload(double pairRate, uint8_t kind, const std::string& samples) {
    std::string out(8, '\0');
    putDouble(out, pairRate);
    out.push_back(static_cast<char>(kind));
    out.append(7, '\0');
    return out + samples;
}

struct StreamSynth::Sources {
    std::unique_ptr<sondrelix::signals::Source> band;
    std::unique_ptr<sondrelix::signals::Source> iq;
};

StreamSynth::StreamSynth(Options options, Tuning tuning)
    : m_options(std::move(options)),
      m_tuning(std::move(tuning)),
      m_sources(std::make_unique<Sources>()) {
    using namespace sondrelix::signals;
    Clock band;
    band.rate_hz = 2'400'000.0;
    auto mix = std::make_unique<MixSource>(1e-6, 7);
    mix->add(std::make_unique<CarrierSource>(band, 300'000.0, 0.05));
    mix->add(std::make_unique<FmSource>(band, -450'000.0, 0.02, tone(800.0), 2'500.0));
    m_sources->band = std::move(mix);
    Clock iq;
    // Anything but "wide", the empty string included, selects the narrow rate. iqFrame() repeats
    // this choice, so the rates in both places must change together.
    const bool wide = m_options.iqKind == "wide";
    iq.rate_hz = wide ? 2'400'000.0 : 240'000.0;
    m_sources->iq = std::make_unique<CarrierSource>(iq, wide ? 300'000.0 : 12'000.0, 0.25);
}

// Defined here because unique_ptr needs the complete Sources type to delete it, and the header
// only declares it.
StreamSynth::~StreamSynth() = default;

std::string StreamSynth::statusFrame(const std::string& state, const std::string& message) const {
    std::string listeners;
    for (const std::string& name : m_options.listeners) {
        if (!listeners.empty()) {
            listeners += ',';
        }
        listeners += jsonText(name);
    }
    char numbers[256];
    std::snprintf(numbers, sizeof numbers,
                  "\"freq\":%.0f,\"bw\":%.0f,\"centre\":%.0f,\"rate\":2400000,\"power\":-42.5",
                  m_tuning.frequency, m_tuning.bandwidth, m_tuning.frequency - 600'000.0);
    // Appended piece by piece (GCC 12 warns wrongly about "literal" + std::string chains).
    std::string json = "{\"state\":";
    json += jsonText(state);
    json += ",\"message\":";
    json += jsonText(message);
    json += ',';
    json += numbers;
    json += ",\"mode\":";
    json += jsonText(m_tuning.mode);
    json += ",\"squelchOpen\":true,\"band\":\"2 m amateur\",\"listeners\":[";
    json += listeners;
    json += "],\"receiver\":";
    json += jsonText(m_options.receiver);
    json += ",\"lost\":0}";
    return frame(static_cast<uint8_t>(FrameType::Status), json);
}

std::string StreamSynth::spectrumFrame() {
    const auto n = static_cast<size_t>(m_options.spectrumBins);
    std::vector<float> iq = m_sources->band->take(n);
    std::vector<std::complex<double>> bins(n);
    for (size_t i = 0; i < n; ++i) {
        // A Hann window, which fades the block's ends to keep a strong carrier from leaking across
        // the spectrum.
        const double w =
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / double(n));
        bins[i] = {iq[2 * i] * w, iq[2 * i + 1] * w};
    }
    fft(bins);
    std::vector<float> levels(n);
    for (size_t i = 0; i < n; ++i) {
        // Lowest frequency first: the upper half of the transform holds the negative ones.
        const auto& v = bins[(i + n / 2) % n];
        const double power = std::norm(v) / (static_cast<double>(n) * static_cast<double>(n));
        // The tiny addend keeps the logarithm finite for a bin with no power; it comes out at -200
        // dB and is clamped to count 0.
        levels[i] = static_cast<float>(10.0 * std::log10(power + 1e-20));
    }
    std::string payload = spectrumPayload(levels, -140.0f, 0.5f);
    if (m_options.markSpectra) {
        // The counts start after the 28-byte payload header, so marking needs at least two bins.
        // The number wraps after 65,535.
        payload[28] = static_cast<char>(m_spectra & 0xFF);
        payload[29] = static_cast<char>((m_spectra >> 8) & 0xFF);
    }
    ++m_spectra;
    return frame(static_cast<uint8_t>(FrameType::Spectrum), payload);
}

std::string StreamSynth::audioFrame(size_t count) {
    std::vector<int16_t> samples(count);
    const double step = 2.0 * std::numbers::pi * m_options.toneHz / m_options.audioRate;
    for (int16_t& s : samples) {
        s = static_cast<int16_t>(
            std::lround(std::sin(m_audioPhase) * m_options.toneAmplitude * 32767.0));
        // The phase outlives the frame, so the tone runs on without a click at frame borders; fmod
        // keeps it within one turn.
        m_audioPhase = std::fmod(m_audioPhase + step, 2.0 * std::numbers::pi);
    }
    return frame(static_cast<uint8_t>(FrameType::Audio),
                 audioPayload(m_options.audioRate, samples, m_encoder));
}

std::string StreamSynth::iqFrame(double seconds) {
    const bool wide = m_options.iqKind == "wide";
    const double rate = wide ? 2'400'000.0 : 240'000.0;
    // Only whole pairs are sent and the rest is owed: 0.020001 s at 240 kHz is 4,800.24 pairs, so
    // 4,800 go out and 0.24 waits for the next call.
    m_iqDue += seconds * rate;
    const auto pairs = static_cast<size_t>(m_iqDue);
    m_iqDue -= static_cast<double>(pairs);
    if (pairs == 0) {
        return {};
    }
    const std::vector<float> iq = m_sources->iq->take(pairs);
    std::string bytes;
    bytes.reserve(pairs * (wide ? 2 : 4));
    for (const float v : iq) {
        if (wide) {
            bytes.push_back(static_cast<char>(static_cast<int8_t>(std::lround(v * 127.0f))));
        } else {
            putLe(bytes, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.0f))), 2);
        }
    }
    return frame(static_cast<uint8_t>(FrameType::Iq), iqPayload(rate, wide ? 1 : 0, bytes));
}

std::string StreamSynth::advance(double seconds) {
    std::string out;
    const double end = m_time + seconds;
    // At most one status report per call, while the spectrum loop below catches up in full: a
    // first call of 0.12 s at 20 per second brings the three spectra due at 0, 0.05 and 0.10 s.
    if (m_time >= m_nextStatus) {
        out += statusFrame();
        m_nextStatus += 1.0 / m_options.statusPerSecond;
    }
    while (m_nextSpectrum < end) {
        out += spectrumFrame();
        m_nextSpectrum += 1.0 / m_options.spectraPerSecond;
    }
    m_audioDue += seconds * m_options.audioRate;
    // The station's audio frames hold at most 65,535 codes.
    while (m_audioDue >= 1.0) {
        // A long span is split into frames: 0.25 s at 48 kHz owes 12,000 samples, sent as 4,800,
        // 4,800 and 2,400.
        const auto n = static_cast<size_t>(std::min(m_audioDue, 4800.0));
        out += audioFrame(n);
        m_audioDue -= static_cast<double>(n);
    }
    if (!m_options.iqKind.empty()) {
        out += iqFrame(seconds);
    }
    m_time = end;
    return out;
}

}  // namespace fakestation
