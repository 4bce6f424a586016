// SPDX-License-Identifier: MIT
// Mode S extended squitter detector on magnitudes at 6 MS/s (6 samples per microsecond): pulse
// position preamble, 112 sliced bits, CRC-24 parity with one-bit repair.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "dsp_internal.h"
#include "msi_simd.h"
#include "msid.h"

namespace {

constexpr uint32_t kGenerator = 0xFFF409;  // Mode S parity polynomial (24 bits)
constexpr size_t kPreamble = 48;           // 8 us
constexpr size_t kBits = 112;
constexpr size_t kFrame = kPreamble + 6 * kBits;  // 720 samples
constexpr size_t kKeep = 722;                     // carried to the next call

// Shared by every handle. Built once by the first user (a function-local static: race-free).
struct Tables {
    uint32_t crc_table[256];
    uint32_t single_bit_syn[kBits];
    int single_bit_ready;
};

uint32_t syndrome(const uint32_t* crc_table, const uint8_t* msg, int n) {
    uint32_t crc = 0;
    for (int i = 0; i < n - 3; ++i) {
        crc = ((crc << 8) & 0xFFFFFFu) ^ crc_table[((crc >> 16) ^ msg[i]) & 0xFFu];
    }
    const uint32_t parity = (static_cast<uint32_t>(msg[n - 3]) << 16)
                            | (static_cast<uint32_t>(msg[n - 2]) << 8) | msg[n - 1];
    return crc ^ parity;
}

Tables build_tables() {
    Tables t{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t c = b << 16;
        for (int k = 0; k < 8; ++k) {
            c = (c & 0x800000u) ? (c << 1) ^ kGenerator : c << 1;
        }
        t.crc_table[b] = c & 0xFFFFFFu;
    }
    for (size_t k = 0; k < kBits; ++k) {
        uint8_t msg[14] = {};
        msg[k / 8] = static_cast<uint8_t>(0x80u >> (k % 8));
        t.single_bit_syn[k] = syndrome(t.crc_table, msg, 14);
    }
    t.single_bit_ready = 1;
    return t;
}

const Tables& modes_init_tables() {
    static const Tables tables = build_tables();
    return tables;
}

// 1 when the message is good as it stands or after flipping one of bits 5..111 (the format
// field, bits 0..4, is never repaired).
int repair(const Tables& t, uint8_t* msg) {
    const uint32_t s = syndrome(t.crc_table, msg, 14);
    if (s == 0) {
        return 1;
    }
    for (size_t k = 5; k < kBits; ++k) {
        if (t.single_bit_syn[k] == s) {
            msg[k / 8] ^= static_cast<uint8_t>(0x80u >> (k % 8));
            return 1;
        }
    }
    return 0;
}

}  // namespace

struct msid_modes {
    msid_modes_callback_t callback;
    void* user;
    msid::Buffer samples;
    size_t fill;
    msid::Buffer windows;  // sums of three consecutive samples, one per start position
    uint64_t preambles;
    uint64_t good;
    // Start positions at the front of the kept samples that a delivered message already covers:
    // the next scan begins after them, so a message is never delivered twice.
    size_t skip;
    const Tables* tables;
};

namespace {

// True when position i fails the cheap preamble rejections (silence, or no gap after the first
// pulse); almost every position does, so the scan skips them in bulk.
inline bool rejectedEarly(const float* q, const float* w, size_t i) {
    return w[i] < 1e-6f || q[i + 1] < 1.4f * q[i + 4];
}

// The four preamble tests at start position i; on success *pulses is P1 + P2 + P3 + P4.
inline bool preamble_at(const float* q, const float* w, size_t i, float* pulses) {
    static const size_t kQuiet[11] = {3, 9, 12, 15, 18, 30, 33, 36, 39, 42, 45};
    const float p1 = w[i];
    if (rejectedEarly(q, w, i)) {
        return false;
    }
    const float p2 = w[i + 6], p3 = w[i + 21], p4 = w[i + 27];
    const float pmin = std::min(std::min(p1, p2), std::min(p3, p4));
    float qmax = 0.0f, qsum = 0.0f;
    for (size_t k : kQuiet) {
        qmax = std::max(qmax, w[i + k]);
        qsum += w[i + k];
    }
    if (!(pmin > qmax) || !(pmin > 2.0f * qsum / 11.0f)) {
        return false;
    }
    *pulses = p1 + p2 + p3 + p4;
    return true;
}

// The per-sample loops, each compiled for baseline x86-64 and AVX2 and picked per call. AVX2
// only, without FMA, so both paths round the same way and deliver the same messages.
MSI_KERNEL_BODY void modesMagnitudeBody(const float* __restrict iq, float* __restrict out,
                                        size_t count) {
#pragma omp simd
    for (size_t k = 0; k < count; ++k) {
        const float a = iq[2 * k];
        const float b = iq[2 * k + 1];
        out[k] = std::sqrt(a * a + b * b);
    }
}
MSI_DISPATCH_AVX2(modesMagnitude, (const float* __restrict iq, float* __restrict out, size_t count),
                  (iq, out, count))

// w[i] = q[i] + q[i+1] + q[i+2], the sum every pulse and quiet window is made of.
MSI_KERNEL_BODY void modesWindowsBody(const float* __restrict q, float* __restrict w, size_t nw) {
#pragma omp simd
    for (size_t i = 0; i < nw; ++i) {
        w[i] = q[i] + q[i + 1] + q[i + 2];
    }
}
MSI_DISPATCH_AVX2(modesWindows, (const float* __restrict q, float* __restrict w, size_t nw),
                  (q, w, nw))

// The first position in [i, end) that passes the four preamble tests, or end.
size_t nextPreambleBaseline(const float* q, const float* w, size_t i, size_t end) {
    float pulses = 0.0f;
    while (i < end && !preamble_at(q, w, i, &pulses)) {
        ++i;
    }
    return i;
}

#if MSI_X86_DISPATCH
// The same tests on eight start positions at a time, with the scalar form's operations in the
// same order (no FMA), so a lane passes exactly when preamble_at passes. Noise passes the cheap
// tests at about a third of all positions (a Rayleigh ratio above 1.4), so some lane of almost
// every vector does: the vector goes on to the pulses against the first quiet windows.
__attribute__((target("avx2"))) size_t nextPreambleAvx2(const float* q, const float* w, size_t i,
                                                        size_t end) {
    static const size_t kQuiet[11] = {3, 9, 12, 15, 18, 30, 33, 36, 39, 42, 45};
    const __m256 floor = _mm256_set1_ps(1e-6f);
    const __m256 ratio = _mm256_set1_ps(1.4f);
    const __m256 two = _mm256_set1_ps(2.0f);
    const __m256 eleven = _mm256_set1_ps(11.0f);
    for (; i + 8 <= end; i += 8) {
        const float* wi = w + i;
        const __m256 p1 = _mm256_loadu_ps(wi);
        const __m256 gap = _mm256_mul_ps(ratio, _mm256_loadu_ps(q + i + 4));
        // Ordered compares are false on NaN, as the scalar tests.
        const __m256 early =
            _mm256_or_ps(_mm256_cmp_ps(p1, floor, _CMP_LT_OQ),
                         _mm256_cmp_ps(_mm256_loadu_ps(q + i + 1), gap, _CMP_LT_OQ));
        // std::min(a, b) is (b < a) ? b : a, which _mm256_min_ps(b, a) computes, NaN included.
        const __m256 p2 = _mm256_loadu_ps(wi + 6);
        const __m256 p3 = _mm256_loadu_ps(wi + 21);
        const __m256 p4 = _mm256_loadu_ps(wi + 27);
        const __m256 pmin = _mm256_min_ps(_mm256_min_ps(p4, p3), _mm256_min_ps(p2, p1));
        // The largest quiet window is the maximum of a chain that skips NaN windows, whatever the
        // order. Its first three links already fail most positions that pass the cheap tests:
        // where no lane's pulses beat them, no lane can pass, and the rest is skipped.
        __m256 qmax = _mm256_max_ps(_mm256_loadu_ps(wi + 3), _mm256_setzero_ps());
        qmax = _mm256_max_ps(_mm256_loadu_ps(wi + 9), qmax);
        qmax = _mm256_max_ps(_mm256_loadu_ps(wi + 12), qmax);
        if (_mm256_movemask_ps(_mm256_andnot_ps(early, _mm256_cmp_ps(pmin, qmax, _CMP_GT_OQ)))
            == 0) {
            continue;
        }
        __m256 qsum = _mm256_setzero_ps();
        for (size_t k : kQuiet) {
            const __m256 v = _mm256_loadu_ps(wi + k);
            qmax = _mm256_max_ps(v, qmax);  // std::max(qmax, v): (qmax < v) ? v : qmax
            qsum = _mm256_add_ps(qsum, v);
        }
        const __m256 loud = _mm256_and_ps(
            _mm256_cmp_ps(pmin, qmax, _CMP_GT_OQ),
            _mm256_cmp_ps(pmin, _mm256_div_ps(_mm256_mul_ps(two, qsum), eleven), _CMP_GT_OQ));
        const unsigned pass =
            static_cast<unsigned>(_mm256_movemask_ps(_mm256_andnot_ps(early, loud)));
        if (pass != 0) {
            return i + static_cast<size_t>(__builtin_ctz(pass));
        }
    }
    return nextPreambleBaseline(q, w, i, end);
}
#endif

// Eight bits, most significant first, from the windows of a byte's first sample: a bit is 1 when
// the window of its first half-microsecond holds more than that of its second (a tie gives 0).
inline uint8_t sliceByte(const float* w) {
    unsigned byte = 0;
    for (size_t j = 0; j < 8; ++j) {
        byte = (byte << 1) | (w[6 * j] > w[6 * j + 3] ? 1u : 0u);
    }
    return static_cast<uint8_t>(byte);
}

using NextPreamble = size_t (*)(const float*, const float*, size_t, size_t);

// Picked once per scan: the CPU check is cheap but not free at one call per candidate.
NextPreamble nextPreambleFunction() {
#if MSI_X86_DISPATCH
    if (msi_core_cpu_has_avx2()) {
        return nextPreambleAvx2;
    }
#endif
    return nextPreambleBaseline;
}

void modes_scan(msid_modes* m) {
    const size_t n = m->fill;
    if (n <= kKeep) {
        return;
    }
    const float* q = m->samples.data;
    float* w = m->windows.data;
    modesWindows(q, w, n - 2);
    size_t i = m->skip;
    const size_t end = n - kKeep;
    const NextPreamble nextPreamble = nextPreambleFunction();
    while (i < end) {
        i = nextPreamble(q, w, i, end);
        if (i >= end) {
            break;
        }
        float pulses = 0.0f;
        if (!preamble_at(q, w, i, &pulses)) {
            ++i;
            continue;
        }
        // Three-sample pulses also pass the tests one sample early, with two thirds of their
        // energy in each window and a third of the bit margin. Take the next position when it
        // holds more of the pulses.
        float next = 0.0f;
        if (i + 1 < end && preamble_at(q, w, i + 1, &next) && next > pulses) {
            ++i;
            pulses = next;
        }
        m->preambles += 1;
        // The format decides before the other 13 bytes are sliced: replies of other formats
        // (all-call, surveillance) end here.
        uint8_t msg[14];
        const float* bits = w + i + kPreamble;
        msg[0] = sliceByte(bits);
        const int df = msg[0] >> 3;
        if (df != 17 && df != 18) {
            ++i;
            continue;
        }
        for (size_t b = 1; b < sizeof msg; ++b) {
            msg[b] = sliceByte(bits + 48 * b);
        }
        if (!repair(*m->tables, msg)) {
            ++i;
            continue;
        }
        m->good += 1;
        if (m->callback != nullptr) {
            m->callback(msg, m->user, pulses / 12.0f);
        }
        i += kFrame;
    }
    // Keep the tail for the next call; positions already covered by a message stay skipped.
    std::memmove(m->samples.data, m->samples.data + end, sizeof(float) * kKeep);
    m->fill = kKeep;
    m->skip = i - end;
}

void append_and_scan(msid_modes* m, const float* data, size_t count, bool iq) {
    const size_t need = m->fill + count;
    if (!msid::grow(m->samples, need) || !msid::grow(m->windows, need)) {
        return;
    }
    float* dst = m->samples.data + m->fill;
    if (iq) {
        modesMagnitude(data, dst, count);
    } else {
        std::memcpy(dst, data, sizeof(float) * count);
    }
    m->fill = need;
    modes_scan(m);
}

}  // namespace

extern "C" {

msid_modes_t* msid_modes_new(msid_modes_callback_t callback, void* user) {
    auto* m = static_cast<msid_modes*>(std::calloc(1, sizeof(msid_modes)));
    if (m == nullptr) {
        return nullptr;
    }
    m->callback = callback;
    m->user = user;
    m->tables = &modes_init_tables();
    return m;
}

void msid_modes_free(msid_modes_t* m) {
    if (m == nullptr) {
        return;
    }
    msid::release(m->samples);
    msid::release(m->windows);
    std::free(m);
}

void msid_modes_stats(const msid_modes_t* m, uint64_t* preambles, uint64_t* good) {
    if (preambles != nullptr) {
        *preambles = m == nullptr ? 0 : m->preambles;
    }
    if (good != nullptr) {
        *good = m == nullptr ? 0 : m->good;
    }
}

void msid_modes_process_iq(msid_modes_t* m, const float* iq, size_t pairs) {
    if (m == nullptr || iq == nullptr) {
        return;
    }
    append_and_scan(m, iq, pairs, true);
}

void msid_modes_process_mag(msid_modes_t* m, const float* mag, size_t count) {
    if (m == nullptr || mag == nullptr) {
        return;
    }
    append_and_scan(m, mag, count, false);
}

uint32_t msid_modes_crc(const uint8_t* msg, int n) {
    if (msg == nullptr || n < 3) {
        return 0xFFFFFFFFu;  // never "parity right" for something that is not a message
    }
    return syndrome(modes_init_tables().crc_table, msg, n);
}

int msid_modes_check_extended(uint8_t* msg) {
    if (msg == nullptr) {
        return 0;
    }
    return repair(modes_init_tables(), msg);
}

}  // extern "C"
