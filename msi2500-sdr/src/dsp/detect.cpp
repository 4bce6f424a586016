// SPDX-License-Identifier: MIT
// Signal detector: noise floor by segment percentiles, then runs of bins above the floor sized
// from their peak. Stateless and re-entrant: scratch is allocated per call.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "msid.h"

namespace {

int cmp_float(const void* a, const void* b) {
    const float x = *static_cast<const float*>(a);
    const float y = *static_cast<const float*>(b);
    return (x > y) - (x < y);
}

constexpr int kCrowdedRuns = 12;  // more runs than this make a spectrum crowded
// A segment's floor may stand no higher than the lowest floor found on each side of it within
// this many segments. A broadcast 200 kHz wide fills most of one or two 112.5 kHz segments (at
// 7.2 MS/s and 8192 points), whose 30th percentile is then the broadcast's own level; two such
// stations side by side raise up to five. A floor that rises or falls across the spectrum, and
// a raised stretch wider than this, stay as they are.
constexpr int kFloorReach = 5;
constexpr float kExtentDropDb = 10.0f;
constexpr int kMaxGap = 3;  // low bins bridged inside a run

}  // namespace

extern "C" int msid_detect(const float* spectrum, int n, const msid_detect_config_t* config,
                           float* floor_out, msid_signal_t* out, int max) {
    if (n < 64 || spectrum == nullptr || config == nullptr) {
        return 0;
    }
    int segments = config->floor_segments <= 0 ? 64 : config->floor_segments;
    segments = std::min(segments, n / 8);
    const int seg_len = n / segments;

    // Segment floors, then the raw percentiles they are taken from.
    float* seg_floor = static_cast<float*>(std::malloc(sizeof(float) * 2 * segments));
    float* sort_buf = static_cast<float*>(std::malloc(sizeof(float) * seg_len));
    float* own_floor =
        floor_out == nullptr
            ? static_cast<float*>(std::malloc(sizeof(float) * static_cast<size_t>(n)))
            : nullptr;
    float* floor = floor_out != nullptr ? floor_out : own_floor;
    auto cleanup = [&] {
        std::free(seg_floor);
        std::free(sort_buf);
        std::free(own_floor);
    };
    if (seg_floor == nullptr || sort_buf == nullptr || floor == nullptr) {
        cleanup();
        return 0;
    }

    // Noise floor: the 30th percentile of each segment, no higher than the lowest percentile on
    // either side, linear between segment centres.
    float* percentile = seg_floor + segments;
    for (int s = 0; s < segments; ++s) {
        std::memcpy(sort_buf, spectrum + static_cast<size_t>(s) * seg_len, sizeof(float) * seg_len);
        std::qsort(sort_buf, static_cast<size_t>(seg_len), sizeof(float), cmp_float);
        percentile[s] = sort_buf[(3 * seg_len) / 10];
    }
    for (int s = 0; s < segments; ++s) {
        // The first and last segments have one side only and keep their own value.
        float left = HUGE_VALF, right = HUGE_VALF;
        for (int d = 1; d <= kFloorReach; ++d) {
            if (s - d >= 0) {
                left = std::min(left, percentile[s - d]);
            }
            if (s + d < segments) {
                right = std::min(right, percentile[s + d]);
            }
        }
        seg_floor[s] = std::min(percentile[s], std::max(left, right));
    }
    for (int i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / seg_len - 0.5;
        const int j = std::clamp(static_cast<int>(std::floor(x)), 0, segments - 1);
        const int k = std::min(j + 1, segments - 1);
        const double t = std::clamp(x - j, 0.0, 1.0);
        floor[i] = static_cast<float>((1.0 - t) * seg_floor[j] + t * seg_floor[k]);
    }

    const int lo = std::max(config->lo_bin, 0);
    const int hi = config->hi_bin <= 0 ? n : std::min(config->hi_bin, n);
    const int centre = n / 2;
    const int guard = config->dc_guard_bins;
    auto guarded = [&](int bin) { return std::abs(bin - centre) < guard; };
    if (lo >= hi || max <= 0 || out == nullptr) {
        cleanup();
        return 0;
    }

    const float base_threshold = config->threshold_db;
    int runs = 0;
    bool in_run = false;
    for (int i = lo; i < hi; ++i) {
        const bool q = !guarded(i) && spectrum[i] - floor[i] >= base_threshold;
        if (q && !in_run) {
            ++runs;
        }
        in_run = q;
    }
    const float extra = config->crowded_extra_db <= 0.0f ? 6.0f : config->crowded_extra_db;
    const float threshold = runs > kCrowdedRuns ? base_threshold + extra : base_threshold;
    auto above = [&](int bin) { return spectrum[bin] - floor[bin] >= threshold; };

    int count = 0;
    int i = lo;
    while (i < hi && count < max) {
        if (guarded(i) || !above(i)) {
            ++i;
            continue;
        }
        int p = i;
        float v = spectrum[i];
        int e = i;
        int gap = 0;
        for (int j = i + 1; j < hi; ++j) {
            if (above(j)) {
                gap = 0;
                e = j;
                if (spectrum[j] > v) {
                    v = spectrum[j];
                    p = j;
                }
            } else if (++gap > kMaxGap) {
                break;
            }
        }
        // Extent: the bins around the peak within 10 dB of it, refined until the peak is the
        // maximum of its own extent.
        int a = p, b = p;
        for (;;) {
            const float level = v - kExtentDropDb;
            a = p;
            while (a - 1 >= lo && spectrum[a - 1] > level) {
                --a;
            }
            b = p;
            while (b + 1 <= hi - 1 && spectrum[b + 1] > level) {
                ++b;
            }
            int best = -1;
            float best_v = v;
            for (int k = a; k <= b; ++k) {
                if (!guarded(k) && spectrum[k] > best_v) {
                    best = k;
                    best_v = spectrum[k];
                }
            }
            if (best < 0) {
                break;
            }
            p = best;
            v = best_v;
        }
        const int resume = std::max(e, b);
        i = resume + 1;

        msid_signal_t rec{};
        rec.lo_bin = a;
        rec.hi_bin = b;
        rec.peak_bin = p;
        double sp = 0.0, skp = 0.0, sf = 0.0;
        for (int k = a; k <= b; ++k) {
            const double pk = std::pow(10.0, spectrum[k] / 10.0);
            sp += pk;
            skp += k * pk;
            sf += std::pow(10.0, floor[k] / 10.0);
        }
        rec.centre_bin = sp > 0.0 ? skp / sp : p;
        rec.bandwidth_hz = (b - a + 1) * config->bin_hz;
        rec.peak_db = v;
        rec.snr_db = v - floor[p];
        rec.channel_snr_db =
            static_cast<float>(10.0 * std::log10(std::max(sp, 1e-30) / std::max(sf, 1e-30)));

        if (count > 0 && a <= out[count - 1].hi_bin) {
            if (out[count - 1].peak_db >= v) {
                continue;  // the earlier, stronger record stands
            }
            out[count - 1] = rec;
            continue;
        }
        out[count++] = rec;
    }
    cleanup();
    return count;
}
