// SPDX-License-Identifier: MIT
// The baseline and AVX2 bodies of the dispatched kernels give the same results on the same input:
// Mode S messages and spectrum frames bit for bit, the demodulator within the rounding of fused
// multiply-adds. Skipped where the CPU has no AVX2 (there only the baseline runs) or when
// MSI_FORCE_BASELINE is set (the forced-baseline CI pass runs the other kernel tests instead).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "msi_simd.h"
#include "msid.h"
#include "signals.h"

namespace sig = sondrelix::signals;

namespace {

using Message = std::array<uint8_t, 14>;

bool bothPathsAvailable() {
    const char* forced = std::getenv("MSI_FORCE_BASELINE");
    const bool envForced = forced != nullptr && forced[0] != '\0' && std::strcmp(forced, "0") != 0;
    return msi_core_cpu_supports_avx2() != 0 && !envForced;
}

// Restores dispatch on scope exit, so a failing assertion cannot leave later tests forced.
struct ForcedBaseline {
    explicit ForcedBaseline(bool force) { msi_core_force_baseline(force ? 1 : 0); }
    ~ForcedBaseline() { msi_core_force_baseline(0); }
    ForcedBaseline(const ForcedBaseline&) = delete;
    ForcedBaseline& operator=(const ForcedBaseline&) = delete;
};

struct Delivered {
    std::vector<Message> messages;
    std::vector<float> levels;
    uint64_t preambles = 0;
    uint64_t good = 0;
};

void collect(const uint8_t* msg, void* user, float level) {
    auto* d = static_cast<Delivered*>(user);
    Message m{};
    std::memcpy(m.data(), msg, m.size());
    d->messages.push_back(m);
    d->levels.push_back(level);
}

// Bursts from strong to barely decodable over noise, a few non-finite samples, fed in uneven
// blocks so that candidates land on every vector lane and across call boundaries.
std::vector<float> busyAirspace() {
    const size_t pairs = 6'000'000 / 10;  // 100 ms at 6 MS/s
    std::vector<float> iq(2 * pairs, 0.0f);
    const float amplitudes[] = {0.5f, 0.2f, 0.08f, 0.04f, 0.025f, 0.018f};
    size_t pos = 1000;
    for (int k = 0; pos + 800 < pairs; ++k, pos += 1777 + static_cast<size_t>(k % 7)) {
        const Message m = sig::modesSquitter(0x400000u + static_cast<uint32_t>(k),
                                             {uint8_t(k), 2, 3, 4, 5, 6, 7}, 17);
        sig::addModesBurstIq(iq, pos, m.data(), m.size(), amplitudes[k % 6], 150000.0 * (k % 5),
                             0.3 * k);
    }
    sig::addNoise(iq, 1e-4, 7);
    iq[2 * 250'000] = std::numeric_limits<float>::quiet_NaN();
    iq[2 * 400'001 + 1] = std::numeric_limits<float>::infinity();
    return iq;
}

Delivered runModes(const std::vector<float>& iq, bool forceBaseline) {
    const ForcedBaseline forced(forceBaseline);
    Delivered d;
    msid_modes_t* modes = msid_modes_new(collect, &d);
    const size_t blocks[] = {4093, 16384, 777, 65536, 8};
    size_t at = 0;
    for (size_t k = 0; at < iq.size() / 2; ++k) {
        const size_t n = std::min(blocks[k % 5], iq.size() / 2 - at);
        msid_modes_process_iq(modes, iq.data() + 2 * at, n);
        at += n;
    }
    msid_modes_stats(modes, &d.preambles, &d.good);
    msid_modes_free(modes);
    return d;
}

TEST(VectorPaths, ModesDeliversTheSameMessagesOnBothPaths) {
    if (!bothPathsAvailable()) {
        GTEST_SKIP() << "this CPU has no AVX2 or the baseline is forced: one path only";
    }
    const std::vector<float> iq = busyAirspace();
    const Delivered baseline = runModes(iq, true);
    const Delivered vector = runModes(iq, false);
    // The fixture must exercise the detector: most bursts decoded, some weak ones lost.
    ASSERT_GT(baseline.messages.size(), 150u);
    EXPECT_EQ(vector.preambles, baseline.preambles);
    EXPECT_EQ(vector.good, baseline.good);
    ASSERT_EQ(vector.messages.size(), baseline.messages.size());
    for (size_t k = 0; k < baseline.messages.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(vector.messages[k], baseline.messages[k]);
        // Same operations in the same order without fused multiply-adds: the levels are equal.
        EXPECT_EQ(vector.levels[k], baseline.levels[k]);
    }
}

// The detector's scan written plainly, one start position and one window sum at a time, fed the
// same blocks: the vector scan must find the same preambles and deliver the same messages and
// levels as this, on either path.
class PlainModesScan {
public:
    explicit PlainModesScan(Delivered* out) : m_out(out) {}

    void process(const float* iq, size_t pairs) {
        for (size_t k = 0; k < pairs; ++k) {
            const float a = iq[2 * k], b = iq[2 * k + 1];
            m_q.push_back(std::sqrt(a * a + b * b));
        }
        if (m_q.size() <= kKeep) {
            return;
        }
        const size_t end = m_q.size() - kKeep;
        size_t i = m_skip;
        while (i < end) {
            float pulses = 0.0f;
            if (!preamble(i, &pulses)) {
                ++i;
                continue;
            }
            float next = 0.0f;
            if (i + 1 < end && preamble(i + 1, &next) && next > pulses) {
                ++i;
                pulses = next;
            }
            ++m_out->preambles;
            Message msg{};
            for (size_t j = 0; j < 112; ++j) {
                if (window(i + 48 + 6 * j) > window(i + 48 + 6 * j + 3)) {
                    msg[j / 8] |= static_cast<uint8_t>(0x80u >> (j % 8));
                }
            }
            const int df = msg[0] >> 3;
            if ((df != 17 && df != 18) || msid_modes_check_extended(msg.data()) == 0) {
                ++i;
                continue;
            }
            ++m_out->good;
            collect(msg.data(), m_out, pulses / 12.0f);
            i += 720;
        }
        m_q.erase(m_q.begin(), m_q.begin() + static_cast<long>(end));
        m_skip = i - end;
    }

private:
    static constexpr size_t kKeep = 722;

    float window(size_t at) const { return m_q[at] + m_q[at + 1] + m_q[at + 2]; }

    bool preamble(size_t i, float* pulses) const {
        const float p1 = window(i);
        if (p1 < 1e-6f || m_q[i + 1] < 1.4f * m_q[i + 4]) {
            return false;
        }
        const float p2 = window(i + 6), p3 = window(i + 21), p4 = window(i + 27);
        const float pmin = std::min(std::min(p1, p2), std::min(p3, p4));
        float qmax = 0.0f, qsum = 0.0f;
        for (size_t k : {3, 9, 12, 15, 18, 30, 33, 36, 39, 42, 45}) {
            qmax = std::max(qmax, window(i + k));
            qsum += window(i + k);
        }
        if (!(pmin > qmax) || !(pmin > 2.0f * qsum / 11.0f)) {
            return false;
        }
        *pulses = p1 + p2 + p3 + p4;
        return true;
    }

    Delivered* m_out;
    std::vector<float> m_q;
    size_t m_skip = 0;
};

// Runs in any environment: it checks whichever path the dispatch picks (both in CI, which also
// runs this binary with the baseline forced).
TEST(VectorPaths, ModesFindsWhatAPlainScanFinds) {
    std::vector<float> iq = busyAirspace();
    // Louder noise, and replies of other formats (all-call, 56-bit surveillance) between extended
    // squitters: preambles that fail on their format or parity.
    std::vector<float> noisy(iq.size(), 0.0f);
    for (size_t k = 0, pos = 500; pos + 800 < noisy.size() / 2; ++k, pos += 1600 + k % 5) {
        const int df = k % 3 == 0 ? 17 : (k % 3 == 1 ? 11 : 4);
        const Message m = sig::modesSquitter(0x500000u + static_cast<uint32_t>(k),
                                             {1, uint8_t(k), 3, 4, 5, 6, 7}, df);
        sig::addModesBurstIq(noisy, pos, m.data(), m.size(), k % 4 == 0 ? 0.05f : 0.3f,
                             90000.0 * (k % 3), 0.2 * k);
    }
    sig::addNoise(noisy, 1e-3, 9);
    for (const std::vector<float>* input : {&iq, &noisy}) {
        SCOPED_TRACE(input == &iq ? "quiet" : "noisy");
        Delivered plain;
        PlainModesScan scan(&plain);
        const size_t blocks[] = {4093, 16384, 777, 65536, 8};
        size_t at = 0;
        for (size_t k = 0; at < input->size() / 2; ++k) {
            const size_t n = std::min(blocks[k % 5], input->size() / 2 - at);
            scan.process(input->data() + 2 * at, n);
            at += n;
        }
        const Delivered got = runModes(*input, false);
        ASSERT_GT(plain.messages.size(), 50u);
        EXPECT_GT(plain.preambles, plain.good);
        EXPECT_EQ(got.preambles, plain.preambles);
        EXPECT_EQ(got.good, plain.good);
        EXPECT_EQ(got.messages, plain.messages);
        EXPECT_EQ(got.levels, plain.levels);
    }
}

// ---- demodulator and spectrum ------------------------------------------------------------

struct Demodulated {
    std::vector<float> audio;
    std::vector<float> mpx;
    std::vector<float> power;  // channel power after each block
    std::vector<int> open;
};

// Runs the whole block through a new demodulator in uneven blocks (tails of every length).
Demodulated runDemod(const std::vector<float>& iq, double rate, msid_mode_t mode, double offset,
                     bool forceBaseline) {
    const ForcedBaseline forced(forceBaseline);
    Demodulated r;
    msid_demod_t* d = msid_demod_new(rate);
    msid_demod_set_mode(d, mode, 0.0);
    msid_demod_set_offset(d, offset);
    msid_demod_set_squelch(d, -60.0f);
    const size_t blocks[] = {32768, 4097, 333, 65536, 7, 12001};
    std::vector<float> out(65536);
    size_t at = 0;
    for (size_t k = 0; at < iq.size() / 2; ++k) {
        const size_t n = std::min(blocks[k % 6], iq.size() / 2 - at);
        const size_t got = msid_demod_process(d, iq.data() + 2 * at, n, out.data(), out.size());
        r.audio.insert(r.audio.end(), out.begin(), out.begin() + static_cast<long>(got));
        size_t count = 0;
        const float* mpx = msid_demod_mpx(d, &count);
        r.mpx.insert(r.mpx.end(), mpx, mpx + count);
        r.power.push_back(msid_demod_channel_power(d));
        r.open.push_back(msid_demod_squelch_open(d));
        at += n;
    }
    msid_demod_free(d);
    return r;
}

float maxDifference(const std::vector<float>& a, const std::vector<float>& b) {
    float worst = 0.0f;
    for (size_t k = 0; k < a.size() && k < b.size(); ++k) {
        const bool bothNan = std::isnan(a[k]) && std::isnan(b[k]);
        worst = bothNan ? worst : std::max(worst, std::fabs(a[k] - b[k]));
    }
    return worst;
}

// The AVX2 path fuses the multiply-adds of the decimating filters and the oscillator, which
// rounds once where the baseline rounds twice: a few float ulps per stage. The tolerances below
// allow for that and nothing more: a wrong tap, a dropped sample or a lost block tail moves the
// audio by far more than 1e-3 of full scale. The AGC modes get a looser bound because a level
// that lands within rounding of the AGC's threshold may step the gain 0.1 % differently.
TEST(VectorPaths, DemodulatorAgreesOnBothPathsInEveryMode) {
    if (!bothPathsAvailable()) {
        GTEST_SKIP() << "this CPU has no AVX2 or the baseline is forced: one path only";
    }
    struct Row {
        const char* name;
        msid_mode_t mode;
        double rate;
        float audioTolerance;
    };
    const Row rows[] = {
        {"wide FM at 2.4 MS/s", MSID_MODE_WFM, 2'400'000.0,  2e-5f},
        {"wide FM at 12 MS/s",  MSID_MODE_WFM, 12'000'000.0, 2e-5f},
        {"narrow FM",           MSID_MODE_NFM, 2'400'000.0,  2e-5f},
        {"AM",                  MSID_MODE_AM,  2'400'000.0,  2e-3f},
        {"upper sideband",      MSID_MODE_USB, 2'400'000.0,  2e-3f},
        {"lower sideband",      MSID_MODE_LSB, 2'400'000.0,  2e-3f},
    };
    const double offset = 123456.0;
    bool anyBitDiffers = false;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const sig::Clock clock{row.rate};
        const size_t pairs = static_cast<size_t>(row.rate / 8);  // 125 ms
        std::vector<float> iq;
        if (row.mode == MSID_MODE_WFM) {
            sig::WfmProgram p;
            p.left = sig::tone(1000.0, 0.6);
            p.right = sig::tone(700.0, 0.4);
            p.rds = true;
            iq = sig::WfmSource(clock, offset, 0.4, p).take(pairs);
        } else if (row.mode == MSID_MODE_NFM) {
            iq = sig::FmSource(clock, offset, 0.3, sig::tone(900.0, 1.0), 3000.0).take(pairs);
        } else if (row.mode == MSID_MODE_AM) {
            iq = sig::AmSource(clock, offset, 0.2, sig::tone(600.0, 1.0), 0.7).take(pairs);
        } else {
            iq = sig::SsbSource(clock, offset, 0.2, sig::tone(1100.0, 1.0),
                                row.mode == MSID_MODE_USB)
                     .take(pairs);
        }
        sig::addNoise(iq, 1e-5, 11);
        for (size_t k = 0; k < pairs; k += 2) {
            iq[2 * k] += 0.01f;  // a DC offset for the running estimate to remove
        }
        iq[2 * (pairs / 3)] = std::numeric_limits<float>::quiet_NaN();
        iq[2 * (pairs / 2) + 1] = -std::numeric_limits<float>::infinity();

        const Demodulated base = runDemod(iq, row.rate, row.mode, offset, true);
        const Demodulated vec = runDemod(iq, row.rate, row.mode, offset, false);
        ASSERT_GT(base.audio.size(), 5000u);
        ASSERT_EQ(vec.audio.size(), base.audio.size());
        ASSERT_EQ(vec.mpx.size(), base.mpx.size());
        EXPECT_LE(maxDifference(vec.audio, base.audio), row.audioTolerance);
        EXPECT_LE(maxDifference(vec.mpx, base.mpx), 2e-5f);
        EXPECT_LE(maxDifference(vec.power, base.power), 1e-3f);  // dB
        EXPECT_EQ(vec.open, base.open);
        anyBitDiffers =
            anyBitDiffers
            || std::memcmp(vec.audio.data(), base.audio.data(), sizeof(float) * base.audio.size())
                   != 0;
        // Not silence: the comparison means something.
        float peak = 0.0f;
        for (float v : base.audio) {
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_GT(peak, 0.05f);
    }
    // Fused and unfused multiply-adds round differently somewhere in 0.75 s of audio: equal bits
    // everywhere would mean the forced baseline never reached these kernels.
    EXPECT_TRUE(anyBitDiffers);
}

struct SpectrumRun {
    std::vector<float> frames;  // every processed frame, one after the other
    std::vector<float> average;
};

SpectrumRun runSpectrum(const std::vector<float>& iq, unsigned n, bool forceBaseline) {
    const ForcedBaseline forced(forceBaseline);
    SpectrumRun r;
    msid_spectrum_t* s = msid_spectrum_new(n);
    msid_spectrum_set_averaging(s, 0.6f);
    std::vector<float> out(n);
    const size_t frames = iq.size() / (2 * n);
    for (size_t f = 0; f < frames; ++f) {
        msid_spectrum_set_dc_removal(s, static_cast<int>(f % 2));
        msid_spectrum_process(s, iq.data() + 2 * n * f, out.data());
        r.frames.insert(r.frames.end(), out.begin(), out.end());
    }
    msid_spectrum_average(s, iq.data(), static_cast<unsigned>(frames), out.data());
    r.average = out;
    msid_spectrum_free(s);
    return r;
}

// The spectrum's own loops use no multiply-add, and FFTW picks its codelets itself, so both paths
// give the same bits (a non-finite input sample reaches every bin of its frame as NaN on both).
TEST(VectorPaths, SpectrumFramesAreBitExactOnBothPaths) {
    if (!bothPathsAvailable()) {
        GTEST_SKIP() << "this CPU has no AVX2 or the baseline is forced: one path only";
    }
    for (unsigned n : {64u, 4096u}) {
        SCOPED_TRACE(n);
        const sig::Clock clock{2'400'000.0};
        std::vector<float> iq = sig::AmSource(clock, 300000.0, 0.3, sig::tone(5000.0, 1.0), 0.5)
                                    .take(static_cast<size_t>(n) * 6);
        sig::addNoise(iq, 1e-4, 5);
        for (float& v : iq) {
            v += 0.02f;
        }
        iq[2 * n * 3 + 5] = std::numeric_limits<float>::quiet_NaN();
        iq[2 * n * 4 + 8] = std::numeric_limits<float>::infinity();
        const SpectrumRun base = runSpectrum(iq, n, true);
        const SpectrumRun vec = runSpectrum(iq, n, false);
        ASSERT_EQ(vec.frames.size(), base.frames.size());
        EXPECT_EQ(
            std::memcmp(vec.frames.data(), base.frames.data(), sizeof(float) * base.frames.size()),
            0);
        EXPECT_EQ(std::memcmp(vec.average.data(), base.average.data(), sizeof(float) * n), 0);
    }
}

}  // namespace
