// SPDX-License-Identifier: MIT
// I/Q imbalance estimation and correction, the AGC's level sums and the sample-clock estimator.
#include <algorithm>
#include <cmath>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "msi_core.h"
#include "msi_simd.h"

namespace {

// Integer partial sums are exact; they are flushed into the accumulator's doubles every kChunk
// pairs so that even I^2 + Q^2 (at most 2^31 per pair) cannot overflow 64 bits.
constexpr size_t kChunk = size_t{1} << 20;

// Estimates from fewer pairs are too noisy to use.
constexpr double kMinPairs = 1000.0;

// Adding and subtracting 1.5 x 2^23 rounds a float of magnitude below 2^22 to the nearest
// integer, ties to even, in the default rounding mode, in a form the vectoriser keeps.
constexpr float kRoundMagic = 12582912.0f;

constexpr int32_t kClip = 32767;

struct IqSums {
    int64_t i, q, ii, qq, iq;
};

// Exact integer sums over n pairs (n <= kChunk).
MSI_KERNEL_BODY void iqSumsBody(const int16_t* __restrict p, size_t n, IqSums* out) {
    int64_t si = 0;
    int64_t sq = 0;
    int64_t sii = 0;
    int64_t sqq = 0;
    int64_t siq = 0;
#pragma omp simd reduction(+ : si, sq, sii, sqq, siq)
    for (size_t k = 0; k < n; ++k) {
        const int32_t i = p[2 * k];
        const int32_t q = p[2 * k + 1];
        si += i;
        sq += q;
        sii += i * i;
        sqq += q * q;
        siq += i * q;
    }
    *out = IqSums{si, sq, sii, sqq, siq};
}

#if MSI_X86_DISPATCH
// Eight pairs a step. A multiply-add of 16-bit lanes gives each pair's I^2, Q^2 and I Q (at most
// 2^30 in magnitude) and, against a 1/0 mask, I and Q in 32-bit lanes; the products widen to 64
// bits every step, the plain sums (at most 2^15 a step) only every kFlushSteps steps. Integer
// sums are exact in any order, so this gives what the plain loop gives.
constexpr size_t kFlushSteps = 4096;

__attribute__((target("avx2"))) inline __m256i widenAdd(__m256i acc, __m256i v) {
    acc = _mm256_add_epi64(acc, _mm256_cvtepi32_epi64(_mm256_castsi256_si128(v)));
    return _mm256_add_epi64(acc, _mm256_cvtepi32_epi64(_mm256_extracti128_si256(v, 1)));
}

__attribute__((target("avx2"))) int64_t sum64(__m256i v) {
    alignas(32) int64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
    return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

__attribute__((target("avx2"))) void iqSumsAvx2(const int16_t* p, size_t n, IqSums* out) {
    const __m256i lowHalf = _mm256_set1_epi32(0x0000FFFF);
    const __m256i pickI = _mm256_set1_epi32(0x00000001);
    const __m256i pickQ = _mm256_set1_epi32(0x00010000);
    __m256i si = _mm256_setzero_si256(), sq = si, sii = si, sqq = si, siq = si;
    size_t k = 0;
    while (k + 8 <= n) {
        __m256i si32 = _mm256_setzero_si256(), sq32 = si32;
        for (size_t step = 0; step < kFlushSteps && k + 8 <= n; ++step, k += 8) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2 * k));
            const __m256i i0 = _mm256_and_si256(x, lowHalf);  // I, 0
            const __m256i q0 = _mm256_srli_epi32(x, 16);      // Q, 0
            si32 = _mm256_add_epi32(si32, _mm256_madd_epi16(x, pickI));
            sq32 = _mm256_add_epi32(sq32, _mm256_madd_epi16(x, pickQ));
            sii = widenAdd(sii, _mm256_madd_epi16(i0, i0));
            sqq = widenAdd(sqq, _mm256_madd_epi16(q0, q0));
            siq = widenAdd(siq, _mm256_madd_epi16(x, q0));
        }
        si = widenAdd(si, si32);
        sq = widenAdd(sq, sq32);
    }
    IqSums rest{};
    iqSumsBody(p + 2 * k, n - k, &rest);
    *out = IqSums{sum64(si) + rest.i, sum64(sq) + rest.q, sum64(sii) + rest.ii,
                  sum64(sqq) + rest.qq, sum64(siq) + rest.iq};
}

void iqSums(const int16_t* p, size_t n, IqSums* out) {
    if (msi_core_cpu_has_avx2()) {
        iqSumsAvx2(p, n, out);
        return;
    }
    iqSumsBody(p, n, out);
}
#else
MSI_DISPATCH_AVX2(iqSums, (const int16_t* p, size_t n, IqSums* out), (p, n, out))
#endif

// I' = I - dI, Q' = ((I - dI) p + (Q - dQ)) g, in place. The caller has checked the bounds that
// keep |I'| below 2^17 and |Q'| below 2^20.
MSI_KERNEL_BODY void iqCorrectBody(int16_t* __restrict s, size_t pairs, float dI, float dQ, float g,
                                   float p) {
#pragma omp simd
    for (size_t k = 0; k < pairs; ++k) {
        const float i = static_cast<float>(s[2 * k]) - dI;
        const float q = (i * p + (static_cast<float>(s[2 * k + 1]) - dQ)) * g;
        // Round to nearest, ties to even, then clamp as integers: no float compare in the loop,
        // which the vectoriser could not if-convert. -32768 is never produced.
        int32_t ir = static_cast<int32_t>((i + kRoundMagic) - kRoundMagic);
        int32_t qr = static_cast<int32_t>((q + kRoundMagic) - kRoundMagic);
        ir = ir > kClip ? kClip : ir;
        ir = ir < -kClip ? -kClip : ir;
        qr = qr > kClip ? kClip : qr;
        qr = qr < -kClip ? -kClip : qr;
        s[2 * k] = static_cast<int16_t>(ir);
        s[2 * k + 1] = static_cast<int16_t>(qr);
    }
}
MSI_DISPATCH_AVX2(iqCorrect, (int16_t * s, size_t pairs, float dI, float dQ, float g, float p),
                  (s, pairs, dI, dQ, g, p))

struct LevelSums {
    uint64_t power;
    int64_t i;
    int64_t q;
    int32_t peak;
};

// Sums over n pairs (n <= kChunk); out->peak comes in as the running peak.
MSI_KERNEL_BODY void levelSumsBody(const int16_t* __restrict p, size_t n, LevelSums* out) {
    uint64_t power = 0;
    int64_t si = 0;
    int64_t sq = 0;
    int32_t peak = out->peak;
#pragma omp simd reduction(+ : power, si, sq) reduction(max : peak)
    for (size_t k = 0; k < n; ++k) {
        const int32_t i = p[2 * k];
        const int32_t q = p[2 * k + 1];
        // Unsigned: (-32768)^2 + (-32768)^2 = 2^31 does not fit a signed 32-bit sum.
        power += static_cast<uint32_t>(i * i) + static_cast<uint32_t>(q * q);
        si += i;
        sq += q;
        const int32_t ai = i < 0 ? -i : i;
        const int32_t aq = q < 0 ? -q : q;
        const int32_t m = ai > aq ? ai : aq;
        peak = m > peak ? m : peak;
    }
    *out = LevelSums{power, si, sq, peak};
}

#if MSI_X86_DISPATCH
// Eight pairs a step, as iqSumsAvx2: I^2 + Q^2 of a pair (at most 2^31) from one multiply-add,
// read as unsigned; the peak from 16-bit magnitudes compared unsigned, so that -32768 counts as
// 32768 as in the plain loop.
__attribute__((target("avx2"))) void levelSumsAvx2(const int16_t* p, size_t n, LevelSums* out) {
    const __m256i pickI = _mm256_set1_epi32(0x00000001);
    const __m256i pickQ = _mm256_set1_epi32(0x00010000);
    __m256i power = _mm256_setzero_si256(), si = power, sq = power, peak = power;
    size_t k = 0;
    while (k + 8 <= n) {
        __m256i si32 = _mm256_setzero_si256(), sq32 = si32;
        for (size_t step = 0; step < kFlushSteps && k + 8 <= n; ++step, k += 8) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2 * k));
            const __m256i pw = _mm256_madd_epi16(x, x);
            power = _mm256_add_epi64(power, _mm256_cvtepu32_epi64(_mm256_castsi256_si128(pw)));
            power = _mm256_add_epi64(power, _mm256_cvtepu32_epi64(_mm256_extracti128_si256(pw, 1)));
            si32 = _mm256_add_epi32(si32, _mm256_madd_epi16(x, pickI));
            sq32 = _mm256_add_epi32(sq32, _mm256_madd_epi16(x, pickQ));
            peak = _mm256_max_epu16(peak, _mm256_abs_epi16(x));
        }
        si = widenAdd(si, si32);
        sq = widenAdd(sq, sq32);
    }
    alignas(32) uint16_t magnitudes[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(magnitudes), peak);
    LevelSums rest{0, 0, 0, out->peak};
    for (uint16_t m : magnitudes) {
        rest.peak = std::max(rest.peak, static_cast<int32_t>(m));
    }
    levelSumsBody(p + 2 * k, n - k, &rest);
    *out = LevelSums{static_cast<uint64_t>(sum64(power)) + rest.power, sum64(si) + rest.i,
                     sum64(sq) + rest.q, rest.peak};
}

void levelSums(const int16_t* p, size_t n, LevelSums* out) {
    if (msi_core_cpu_has_avx2()) {
        levelSumsAvx2(p, n, out);
        return;
    }
    levelSumsBody(p, n, out);
}
#else
MSI_DISPATCH_AVX2(levelSums, (const int16_t* p, size_t n, LevelSums* out), (p, n, out))
#endif

}  // namespace

extern "C" {

void msi_core_iq_accumulate(msi_iq_accum_t* acc, const int16_t* iq, size_t pairs) {
    if (acc == nullptr || iq == nullptr) {
        return;
    }
    for (size_t start = 0; start < pairs; start += kChunk) {
        const size_t n = std::min(kChunk, pairs - start);
        IqSums sums{};
        iqSums(iq + 2 * start, n, &sums);
        acc->n += static_cast<double>(n);
        acc->sum_i += static_cast<double>(sums.i);
        acc->sum_q += static_cast<double>(sums.q);
        acc->sum_ii += static_cast<double>(sums.ii);
        acc->sum_qq += static_cast<double>(sums.qq);
        acc->sum_iq += static_cast<double>(sums.iq);
    }
}

void msi_core_iq_update(msi_iq_state_t* st, const msi_iq_accum_t* acc, float smoothing) {
    if (st == nullptr || acc == nullptr || !(acc->n >= kMinPairs)) {
        return;
    }
    const double n = acc->n;
    const double mi = acc->sum_i / n;
    const double mq = acc->sum_q / n;
    const double vi = acc->sum_ii / n - mi * mi;
    const double vq = acc->sum_qq / n - mq * mq;
    // Comparisons are written so that NaN fails them: a broken measurement changes nothing.
    if (!(vi >= 1.0) || !(vq >= 1.0)) {
        return;
    }
    const double c = acc->sum_iq / n - mi * mq;
    // Power of Q left after removing the part correlated with I.
    const double r = vq - c * c / vi;
    if (!(r > 0.0)) {
        return;
    }
    const double p = -c / vi;
    if (!(std::fabs(p) <= 0.5)) {
        return;
    }
    const double g = std::sqrt(vi / r);
    if (!(g >= 0.5 && g <= 2.0)) {
        return;
    }
    const double w = st->valid ? static_cast<double>(smoothing) : 0.0;
    const float dcI = static_cast<float>(w * st->dc_i + (1.0 - w) * mi);
    const float dcQ = static_cast<float>(w * st->dc_q + (1.0 - w) * mq);
    const float gain = static_cast<float>(w * st->gain + (1.0 - w) * g);
    const float phase = static_cast<float>(w * st->phase + (1.0 - w) * p);
    if (!std::isfinite(dcI) || !std::isfinite(dcQ) || !std::isfinite(gain)
        || !std::isfinite(phase)) {
        return;  // only a smoothing factor outside 0..1 gets here
    }
    st->dc_i = dcI;
    st->dc_q = dcQ;
    st->gain = gain;
    st->phase = phase;
    st->valid = 1;
}

void msi_core_iq_apply(const msi_iq_state_t* st, int16_t* iq, size_t pairs) {
    if (st == nullptr || iq == nullptr || !st->valid) {
        return;
    }
    const float dI = st->dc_i;
    const float dQ = st->dc_q;
    const float g = st->gain;
    const float p = st->phase;
    // The estimator keeps |DC| <= 32768, |p| <= 0.5 and g in 0.5..2. Checking looser bounds here
    // keeps |I'| below 2^17 and |Q'| below 2^20 for any 16-bit input (so a state edited by hand
    // cannot reach the float-to-integer conversion with a value out of range).
    if (!(std::fabs(dI) <= 65536.0f) || !(std::fabs(dQ) <= 65536.0f) || !(std::fabs(p) <= 1.0f)
        || !(g > 0.0f && g <= 4.0f)) {
        return;
    }
    iqCorrect(iq, pairs, dI, dQ, g, p);
}

void msi_core_levels_add(msi_level_sums_t* sums, const int16_t* iq, size_t pairs) {
    if (sums == nullptr || iq == nullptr) {
        return;
    }
    for (size_t start = 0; start < pairs; start += kChunk) {
        const size_t n = std::min(kChunk, pairs - start);
        LevelSums part{0, 0, 0, sums->peak};
        levelSums(iq + 2 * start, n, &part);
        sums->sum_power += static_cast<double>(part.power);
        sums->sum_i += static_cast<double>(part.i);
        sums->sum_q += static_cast<double>(part.q);
        sums->count += 2 * static_cast<uint64_t>(n);
        sums->peak = part.peak;
    }
}

int msi_core_levels_measure(const msi_level_sums_t* sums, float* rms_dbfs, float* peak_dbfs) {
    if (sums == nullptr || sums->count == 0) {
        return 0;
    }
    const double c = static_cast<double>(sums->count);
    const double pairs = c / 2.0;
    const double mi = sums->sum_i / pairs;
    const double mq = sums->sum_q / pairs;
    // Mean power per value with the DC of each channel removed.
    const double v = sums->sum_power / c - (mi * mi + mq * mq) / 2.0;
    if (rms_dbfs != nullptr) {
        *rms_dbfs = static_cast<float>(10.0 * std::log10(std::max(v, 0.0) * 0x1p-30 + 1e-20));
    }
    if (peak_dbfs != nullptr) {
        *peak_dbfs = static_cast<float>(20.0 * std::log10(sums->peak * 0x1p-15 + 1e-10));
    }
    return 1;
}

uint64_t msi_core_clock_block_time(msi_clock_est_t* est, uint32_t counter, uint32_t pairs,
                                   double rate_sps) {
    if (est == nullptr) {
        return 0;
    }
    // Stream time the counter skipped ahead of where the previous block ended (0 when it did not).
    double skippedS = 0.0;
    const uint32_t ahead = counter - est->last_counter;  // modulo 2^32, so across a wrap too
    if (est->have_estimate && rate_sps > 0.0 && ahead > pairs && ahead < (uint32_t{1} << 31)) {
        skippedS = static_cast<double>(ahead - pairs) / rate_sps;
    }
    // The counter is 32 bits: a drop by more than half its range is a wrap, not a step back.
    if (est->have_estimate && counter < est->last_counter) {
        if (est->last_counter - counter >= (uint32_t{1} << 31) + 1) {
            est->counter_high += uint64_t{1} << 32;
        } else {
            // A real step back (a resync): stream time jumped backwards while the offset can
            // only creep up by 50 us per second, so every later block would be timed too early
            // and a pending retune hold would drop data for as long as the jump. The samples go
            // on where the previous block ended: the offset moves by the jump. (Anchored on this
            // arrival instead, which a busy machine makes late, the estimate dated blocks late
            // until an earlier arrival came.) An arrival earlier still pulls it down below.
            const double previousEnd =
                static_cast<double>(est->last_counter) + static_cast<double>(pairs);
            est->offset_s += (previousEnd - static_cast<double>(counter)) / rate_sps;
        }
    }
    est->last_counter = counter;
    const double s =
        (static_cast<double>(est->counter_high) + counter + static_cast<double>(pairs)) / rate_sps;
    const double now = static_cast<double>(est->completion_ns) * 1e-9;
    const double m = now - s;
    if (!est->have_estimate) {
        est->offset_s = m;
        est->have_estimate = 1;
    } else {
        // A counter that skipped ahead either lost samples (time went on with it: the arrival
        // fits the estimate) or stepped without them, which an arrival earlier than lost samples
        // allow shows. Then the block follows the one before, as after a step back: taken from
        // this one arrival instead, which a loaded machine makes late, the estimate dated blocks
        // late by that much, and with every later arrival as late it never learnt better.
        if (skippedS > 0.0
            && m < est->offset_s - static_cast<double>(MSI_CORE_CLOCK_LATE_NS) * 1e-9) {
            est->offset_s = std::min(m, est->offset_s - skippedS);
        }
        // Follow the earliest arrival; let the offset creep up by at most 50 us per second so a
        // late transfer cannot push it, but clock drift can.
        const double elapsed =
            (static_cast<double>(est->completion_ns) - static_cast<double>(est->prev_completion_ns))
            * 1e-9;
        const double creep = est->offset_s + elapsed * 5e-5;
        est->offset_s = std::isnan(m) ? creep : std::min(m, creep);
    }
    est->prev_completion_ns = est->completion_ns;
    const double t = (s + est->offset_s) * 1e9;
    if (!(t > 0.0)) {
        return 0;
    }
    // Below the retune marker (all ones) so an estimate never compares as "after" it.
    if (t >= 18446744073709549568.0) {
        return MSI_CORE_HOLD_RETUNING - 1;
    }
    return static_cast<uint64_t>(t);
}

}  // extern "C"
