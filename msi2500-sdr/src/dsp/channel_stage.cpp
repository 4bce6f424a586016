// SPDX-License-Identifier: MIT
// The demodulator's first stage in one sweep over the input: the interleaved pairs are checked,
// centred and mixed into a chunk of I and Q that stays in L1, and the channel decimators take it
// from there. Separate passes (split, mix, history copy, phase split) each read and wrote the
// whole block; at 12 MS/s those passes, not the filter, set the pace.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp_internal.h"
#include "dsp_kernels.h"

namespace msid {

size_t channel_stage(Oscillator& o, Decimator& dec_i, Decimator& dec_q, const float* iq, size_t n,
                     float dc_i, float dc_q, float* out_i, float* out_q, size_t* bad) {
    const bool rotate = o.step != 0.0;
    if (rotate) {
        osc_tables(o);
    }
    const double two_pi = 2.0 * std::numbers::pi;
    size_t produced = 0;
    size_t bad_pairs = 0;
    size_t done = 0;
    while (done < n) {
        // The oscillator restarts its tables every kOscTable pairs from a phase kept in 64-bit.
        const size_t block = std::min<size_t>(n - done, kOscTable);
        float c0 = 1.0f, s0 = 0.0f;
        if (rotate) {
            c0 = static_cast<float>(std::cos(o.phase));
            s0 = static_cast<float>(std::sin(o.phase));
        }
        for (size_t at = 0; at < block; at += kChannelChunk) {
            const size_t len = std::min(kChannelChunk, block - at);
            bad_pairs += kernels::centre_mix(iq + 2 * (done + at), len, decim_input(dec_i),
                                             decim_input(dec_q), o.cos_table + at, o.sin_table + at,
                                             c0, s0, dc_i, dc_q, rotate);
            const size_t got = decim_push(dec_i, len, out_i + produced);
            decim_push(dec_q, len, out_q + produced);
            produced += got;
        }
        if (rotate) {
            o.phase = std::remainder(o.phase + static_cast<double>(block) * o.step, two_pi);
        }
        done += block;
    }
    if (bad != nullptr) {
        *bad = bad_pairs;
    }
    return produced;
}

}  // namespace msid
