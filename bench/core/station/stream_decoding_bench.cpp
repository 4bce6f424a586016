// SPDX-License-Identifier: MIT
// Cutting the stream into frames and decoding its audio, on the stream thread's hot path.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/station/ima_adpcm.h"
#include "core/station/spectrum_follower.h"
#include "core/station/stream_framer.h"
#include "core/station/stream_frames.h"
#include "stream_synth.h"

namespace {

// A second of a wide stream as the station sends it: status, spectra, audio and 8-bit I/Q.
std::string wideSecond() {
    fakestation::StreamSynth::Options options;
    options.iqKind = "wide";
    fakestation::StreamSynth synth(options, {});
    std::string bytes;
    // Fifty steps of 0.02 s add up to the one second.
    for (int i = 0; i < 50; ++i) {
        bytes += synth.advance(0.02);
    }
    return bytes;
}

// Chunks of the size a socket read hands over.
void BM_Framing(benchmark::State& state) {
    // Built before the timed loop, so synthesis costs nothing in the result.
    const std::string stream = wideSecond();
    const auto chunk = static_cast<size_t>(state.range(0));
    size_t frames = 0;
    for (auto _ : state) {
        // A new framer for each pass, so no partial frame left from the end of one pass runs into
        // the start of the next.
        StreamFramer framer;
        for (size_t at = 0; at < stream.size(); at += chunk) {
            // The last chunk is cut to what remains, so the push never reads past the stream.
            const size_t n = std::min(chunk, stream.size() - at);
            framer.push({reinterpret_cast<const uint8_t*>(stream.data() + at), n},
                        [&](uint8_t type, std::span<const uint8_t> p) {
                            frames += type;
                            benchmark::DoNotOptimize(p.data());
                        });
        }
    }
    benchmark::DoNotOptimize(frames);
    // Each iteration covers the whole stream whatever the chunk size, so the three cases compare
    // directly in bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations())
                            * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_Framing)->Arg(1460)->Arg(16 * 1024)->Arg(64 * 1024);

// Builds a 12-byte header, with the rate at byte 0 and the code count at byte 4, then random codes
// packed two to a byte: 4800 codes give 12 + 2400 bytes. The fixed seed makes the payload the same
// on every run.
std::string audioPayload(uint32_t rate, size_t n) {
    std::mt19937 rng(3);
    std::string p(12, '\0');
    std::memcpy(p.data(), &rate, 4);
    // The count field is 16 bits wide, so n must stay at or below 65535.
    const auto count = static_cast<uint16_t>(n);
    std::memcpy(p.data() + 4, &count, 2);
    p[8] = 40;
    // Rounds up, so an odd last code still gets its byte: 5 codes take 3 bytes.
    for (size_t i = 0; i < (n + 1) / 2; ++i) {
        p.push_back(static_cast<char>(rng() & 0xFF));
    }
    return p;
}

void BM_AdpcmDecode(benchmark::State& state) {
    const auto rate = static_cast<uint32_t>(state.range(0));
    const std::string payload = audioPayload(rate, 4800);
    // One decoder and one output vector serve all iterations, so setting them up stays out of the
    // timing.
    RemoteAudioDecoder decoder;
    std::vector<float> out;
    for (auto _ : state) {
        decoder.decode({reinterpret_cast<const uint8_t*>(payload.data()), payload.size()}, 0.64f,
                       out);
        benchmark::DoNotOptimize(out.data());
    }
    // Must match the 4800 codes asked of audioPayload above.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4800);
    state.SetLabel("items = codes");
}
BENCHMARK(BM_AdpcmDecode)->Arg(48'000)->Arg(16'000);

void BM_SpectrumFrame(benchmark::State& state) {
    std::vector<float> levels(2048);
    for (size_t i = 0; i < levels.size(); ++i) {
        // A sawtooth from -120 to -72 in steps of 0.5, which is 40 to 136 whole steps above the
        // -140 passed below.
        levels[i] = -120.0f + static_cast<float>(i % 97) * 0.5f;
    }
    const std::string payload = fakestation::spectrumPayload(levels, -140.0f, 0.5f);
    SpectrumFollower follower;
    std::vector<float> read;
    auto now = SpectrumFollower::Clock::now();
    for (auto _ : state) {
        StreamFrames::readSpectrum(
            {reinterpret_cast<const uint8_t*>(payload.data()), payload.size()}, read);
        // Time is simulated: the follower sees frames 50 ms apart however fast the loop runs.
        now += std::chrono::milliseconds(50);
        benchmark::DoNotOptimize(follower.accept(read, now));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SpectrumFrame);

}  // namespace

BENCHMARK_MAIN();
