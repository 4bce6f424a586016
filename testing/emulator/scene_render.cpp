// SPDX-License-Identifier: MIT
// A scene rendered without a bus, for tests and tools: any band of it at any rate, and I/Q files
// of it (the 1090 MHz traffic as 2 MS/s unsigned 8-bit, as Mode S tools read it).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "air_traffic.h"
#include "msi_emulator.h"

namespace msiemu {

// Adds the scene's sources, scaled by gainDb, to what `out` already holds, so a caller that wants
// the scene alone must zero the buffer first. Only scene.sources is read: the DC offset, I/Q
// imbalance and crystal error do not appear in the result.
void renderScene(const Scene& scene, double t0, double rateSps, double tunedHz, double gainDb,
                 std::complex<float>* out, size_t n) {
    // Starts at zero and is not cleared between sources, so the sum relies on each render() adding
    // to it.
    std::vector<std::complex<float>> scratch(n);
    for (const auto& source : scene.sources) {
        source->render(t0, rateSps, tunedHz, scratch.data(), n);
    }
    // Amplitude, not power, hence 20: a gainDb of 20 multiplies the samples by 10.
    const auto gain = static_cast<float>(std::pow(10.0, gainDb / 20.0));
    for (size_t k = 0; k < n; ++k) {
        out[k] += gain * scratch[k];
    }
}

bool writeSceneCu8(const Scene& scene, double centreHz, double rateSps, double startS,
                   double seconds, double gainDb, const std::string& path, std::string* error) {
    // The finite checks matter most for centreHz and startS, which have no upper bound here and
    // would otherwise let infinity through.
    const bool sane = std::isfinite(centreHz) && centreHz > 0 && std::isfinite(rateSps)
                      && rateSps >= 1e3 && rateSps <= 20e6 && std::isfinite(startS) && startS >= 0
                      && std::isfinite(seconds) && seconds > 0 && seconds <= 3600
                      && std::isfinite(gainDb) && std::fabs(gainDb) <= 200;
    if (!sane) {
        *error = "writeSceneCu8: a centre, rate, start, length or gain out of range";
        return false;
    }
    // The samples go to a side file that takes the final name only once complete, so a failed run
    // leaves no half-written file under `path`.
    const std::string part = path + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (f == nullptr) {
        *error = "cannot write " + part;
        return false;
    }
    // 64 bits are needed: an hour at 20 MS/s is 7.2e10 samples.
    const auto total = static_cast<uint64_t>(std::llround(seconds * rateSps));
    constexpr size_t kBlock = 65536;
    std::vector<std::complex<float>> iq(kBlock);
    std::vector<uint8_t> bytes(2 * kBlock);
    bool ok = true;
    for (uint64_t done = 0; done < total && ok; done += kBlock) {
        const auto n = static_cast<size_t>(std::min<uint64_t>(kBlock, total - done));
        // Cleared for each block because renderScene adds to the buffer, which still holds the
        // previous block.
        std::fill(iq.begin(), iq.begin() + static_cast<long>(n), std::complex<float>{});
        // The block's time comes from the sample count rather than a running sum, so rounding
        // errors do not build up over a long file.
        renderScene(scene, startS + static_cast<double>(done) / rateSps, rateSps, centreHz, gainDb,
                    iq.data(), n);
        for (size_t k = 0; k < n; ++k) {
            for (int c = 0; c < 2; ++c) {
                const float v = c == 0 ? iq[k].real() : iq[k].imag();
                // Maps -1..1 onto 0..255 and clips beyond: 0 gives 127.5, stored as 128 after the
                // rounding below, and 1 gives 255.
                const float counts = std::clamp(v * 127.5f + 127.5f, 0.0f, 255.0f);
                bytes[2 * k + static_cast<size_t>(c)] = static_cast<uint8_t>(counts + 0.5f);
            }
        }
        ok = std::fwrite(bytes.data(), 1, 2 * n, f) == 2 * n;
    }
    // fclose comes first in the condition so that it runs even after a failed write; it also
    // reports errors in flushing the last buffered bytes.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

bool writeModesTrafficCu8(const Scene& scene, double startS, double seconds, double gainDb,
                          const std::string& path, std::string* error) {
    return writeSceneCu8(scene, sondrelix::signals::kModesCarrierHz, 2'000'000.0, startS, seconds,
                         gainDb, path, error);
}

}  // namespace msiemu
