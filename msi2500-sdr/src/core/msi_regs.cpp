// SPDX-License-Identifier: MIT
// Register maths of the MSi2500 bridge and the MSi001 tuner: pure functions, no state.
#include <algorithm>
#include <climits>
#include <cmath>

#include "msi_core.h"

namespace {

// The tuner's bands. Upper bounds are exclusive except the last row's, which is one past 2 GHz.
// Rows 0-2 are up-converted by 5 x ref (120 MHz) so the synthesiser stays in its range.
const msi_band_t bands[MSI_CORE_BAND_COUNT] = {
    {12000000,   1,  16, 1, 0xF780, 24},
    {30000000,   1,  16, 1, 0xFF80, 24},
    {50000000,   1,  16, 1, 0xF280, 24},
    {108000000,  2,  32, 0, 0xF380, 24},
    {250000000,  4,  16, 0, 0xFA80, 24},
    {960000000,  8,  4,  0, 0xF380, 7 },
    {2000000001, 16, 2,  0, 0xFA80, 5 },
};

const msi_bw_t bw_table[MSI_CORE_BW_COUNT] = {
    {200000,  0},
    {300000,  1},
    {600000,  2},
    {1536000, 3},
    {5000000, 4},
    {6000000, 5},
    {7000000, 6},
    {8000000, 7},
};

constexpr uint64_t kMinFreqHz = 100000;
constexpr uint64_t kMaxFreqHz = 2000000000;
constexpr uint64_t kGapLowHz = 250000000;
constexpr uint64_t kGapHighHz = 420000000;  // first frequency above the gap

// The bridge PLL's fraction has 21 bits; the tuner's fraction is counted in 12,288,000ths
// (3000 coarse steps of 4096 fine steps).
constexpr double kAdcFracScale = 2097152.0;
constexpr long kAdcFrac = 2097152;
constexpr double kTunerFracScale = 12288000.0;
constexpr long kTunerFrac = 12288000;

// Each block holds pairs x 24,000 per second at most: the bridge sends 24,000 blocks a second.
constexpr uint32_t kBlocksPerSecond = 24000;

const uint32_t kPairs[5] = {0, 252, 336, 384, 504};
const uint32_t kFormatReg7[5] = {0, 0x94, 0x85, 0xA5, 0xC94};

bool validRef(double ref) {
    return std::isfinite(ref) && ref > 0.0;
}

int bandLnaReduction(const msi_band_t* band) {
    return band != nullptr ? band->lna_red_db : 24;
}

}  // namespace

extern "C" {

const msi_band_t* msi_core_bands(void) {
    return bands;
}

const msi_bw_t* msi_core_bw_table(void) {
    return bw_table;
}

uint32_t msi_core_pairs_per_block(uint32_t format) {
    return format >= 1 && format <= 4 ? kPairs[format] : 0;
}

uint32_t msi_core_resolve_format(uint32_t format, uint32_t rate_sps) {
    if (format != 0) {
        return format;
    }
    for (uint32_t f = 1; f <= 3; ++f) {
        if (rate_sps <= msi_core_format_max_rate(f)) {
            return f;
        }
    }
    return 4;
}

uint32_t msi_core_format_max_rate(uint32_t format) {
    return msi_core_pairs_per_block(format) * kBlocksPerSecond;
}

int msi_core_adc_regs(uint32_t rate_sps, uint32_t format, msi_adc_regs_t* out, double ref_hz) {
    if (!validRef(ref_hz) || rate_sps < MSI_CORE_MIN_RATE_SPS || rate_sps > MSI_CORE_MAX_RATE_SPS
        || out == nullptr || format < 1 || format > 4) {
        return MSI_ERR_RANGE;
    }
    uint32_t d;
    if (rate_sps >= 4208334) {
        d = 4;
    } else if (rate_sps >= 2805556) {
        d = 6;
    } else if (rate_sps >= 2104167) {
        d = 8;
    } else if (rate_sps >= 1683334) {
        d = 10;
    } else if (rate_sps >= 1402778) {
        d = 12;
    } else {
        d = 14;
    }
    const double x = static_cast<double>(rate_sps) * d * 12.0 / (2.0 * ref_hz);
    if (!(x < 64.0)) {
        return MSI_ERR_RANGE;  // far beyond N's 4 bits; keeps the conversions below defined
    }
    long n = static_cast<long>(std::floor(x));
    long f = std::lround((x - static_cast<double>(n)) * kAdcFracScale);
    if (f >= kAdcFrac) {
        n += 1;
        f -= kAdcFrac;
    }
    if (n > 15) {
        return MSI_ERR_RANGE;
    }
    const uint32_t nu = static_cast<uint32_t>(n);
    const uint32_t fu = static_cast<uint32_t>(f);
    out->reg3 = 0x10003u | 0x1000u | (format - 1) << 14 | nu << 8 | ((fu >> 20) & 1u) << 7
                | (d / 2 - 1) << 2;
    out->reg4 = fu & 0xFFFFFu;
    out->reg7 = kFormatReg7[format];
    out->actual_rate = 2.0 * ref_hz
                       * (static_cast<double>(n) + static_cast<double>(f) / kAdcFracScale)
                       / (12.0 * d);
    return MSI_OK;
}

const msi_band_t* msi_core_band_for(uint64_t freq_hz) {
    if (freq_hz < kMinFreqHz || freq_hz > kMaxFreqHz
        || (freq_hz >= kGapLowHz && freq_hz < kGapHighHz)) {
        return nullptr;
    }
    for (const msi_band_t& row : bands) {
        if (freq_hz < row.upper_hz) {
            return &row;
        }
    }
    return &bands[MSI_CORE_BAND_COUNT - 1];
}

int msi_core_pick_bandwidth(uint32_t request_hz, uint32_t rate_sps, uint8_t* code_out,
                            uint32_t* width_out) {
    if (request_hz > MSI_CORE_MAX_BW_HZ) {
        return MSI_ERR_RANGE;
    }
    const msi_bw_t* pick = &bw_table[0];
    if (request_hz == 0) {
        for (const msi_bw_t& row : bw_table) {
            if (row.width_hz <= rate_sps) {
                pick = &row;
            }
        }
    } else {
        for (const msi_bw_t& row : bw_table) {
            if (row.width_hz >= request_hz) {
                pick = &row;
                break;
            }
        }
    }
    if (code_out != nullptr) {
        *code_out = pick->code;
    }
    if (width_out != nullptr) {
        *width_out = pick->width_hz;
    }
    return MSI_OK;
}

int msi_core_list_bandwidths(uint32_t* out, size_t capacity) {
    if (out != nullptr) {
        const size_t n = std::min<size_t>(capacity, MSI_CORE_BW_COUNT);
        for (size_t i = 0; i < n; ++i) {
            out[i] = bw_table[i].width_hz;
        }
    }
    return static_cast<int>(MSI_CORE_BW_COUNT);
}

uint32_t msi_core_settle_us(uint64_t old_hz, uint64_t new_hz) {
    const msi_band_t* a = msi_core_band_for(old_hz);
    const msi_band_t* b = msi_core_band_for(new_hz);
    return a != nullptr && a == b ? 2500 : 3000;
}

int msi_core_tuner_regs(uint64_t freq_hz, uint32_t bw_request_hz, uint32_t rate_sps,
                        msi_tuner_regs_t* out, double ref_hz) {
    if (!validRef(ref_hz) || out == nullptr || bw_request_hz > MSI_CORE_MAX_BW_HZ) {
        return MSI_ERR_RANGE;
    }
    const msi_band_t* band = msi_core_band_for(freq_hz);
    if (band == nullptr) {
        return MSI_ERR_RANGE;
    }
    uint8_t code = 0;
    uint32_t width = 0;
    msi_core_pick_bandwidth(bw_request_hz, rate_sps, &code, &width);

    const double u = band->upconvert ? 5.0 * ref_hz : 0.0;
    const double x = (static_cast<double>(freq_hz) + u) * band->lo_div / (4.0 * ref_hz);
    if (!(x < 128.0)) {
        return MSI_ERR_RANGE;  // far beyond N's 6 bits; keeps the conversions below defined
    }
    long n = static_cast<long>(std::floor(x));
    long t = std::lround((x - static_cast<double>(n)) * kTunerFracScale);
    if (t >= kTunerFrac) {
        n += 1;
        t -= kTunerFrac;
    }
    if (n > 63) {
        return MSI_ERR_RANGE;
    }
    const uint32_t nu = static_cast<uint32_t>(n);
    const uint32_t tu = static_cast<uint32_t>(t);
    out->band = band;
    out->reg2 = 2u | (tu >> 12) << 4 | nu << 16;
    out->reg3 = 3u | (tu & 0xFFFu) << 4;
    out->reg5 = 0x28BB85u;  // 5 | 3000 << 4 | 1 << 19 | 1 << 21: fraction modulus 3000
    // Bits 12-13: IF mode 3 (zero IF); bits 10 and 18 always set.
    uint32_t reg0 =
        0x43400u | static_cast<uint32_t>(code) << 14 | static_cast<uint32_t>(band->code) << 4;
    if (band->upconvert) {
        reg0 |= 0x200u;
    }
    if (band->code == 1) {
        reg0 |= 0x800u;
    }
    out->reg0 = reg0;
    out->filter_code = code;
    out->filter_hz = width;
    out->actual_hz = 4.0 * ref_hz
                         * (static_cast<double>(n) + static_cast<double>(t) / kTunerFracScale)
                         / band->lo_div
                     - u;
    return MSI_OK;
}

uint32_t msi_core_gain_reg(const msi_band_t* band, int lna, int mixer, int if_reduction_db) {
    const int ifr = std::clamp(if_reduction_db, 0, MSI_CORE_MAX_IF_REDUCTION_DB);
    uint32_t word = 0x10000u | 1u | static_cast<uint32_t>(ifr) << 4;
    if (mixer) {
        word |= 0x1000u;
    }
    if (lna) {
        // The AM bands (code 1) switch their LNA reduction with other bits.
        word |= band != nullptr && band->code == 1 ? 0xC00u : 0x2000u;
    }
    return word;
}

void msi_core_gain_split(int total_db, const msi_band_t* band, int* lna, int* mixer,
                         int* if_reduction_db) {
    const int g = std::clamp(total_db, 0, MSI_CORE_MAX_GAIN_DB);
    int r = MSI_CORE_MAX_GAIN_DB - g;
    int m = 0;
    int l = 0;
    // The IF stage alone covers up to 59 dB; the mixer's 19 dB and then the LNA's reduction are
    // switched in only beyond that.
    if (r >= 60) {
        m = 1;
        r -= 19;
    }
    if (r >= 60) {
        l = 1;
        r -= bandLnaReduction(band);
    }
    if (lna != nullptr) {
        *lna = l;
    }
    if (mixer != nullptr) {
        *mixer = m;
    }
    if (if_reduction_db != nullptr) {
        *if_reduction_db = std::min(r, MSI_CORE_MAX_IF_REDUCTION_DB);
    }
}

int msi_core_gain_total(const msi_band_t* band, int lna, int mixer, int if_reduction_db) {
    return MSI_CORE_MAX_GAIN_DB - (mixer ? 19 : 0) - (lna ? bandLnaReduction(band) : 0)
           - if_reduction_db;
}

int msi_core_reference_spurs(double* out, size_t capacity, double centre_hz, double span_hz,
                             double spacing_hz) {
    if (!(span_hz > 0.0) || !(spacing_hz > 0.0) || !std::isfinite(centre_hz)
        || !std::isfinite(span_hz) || !std::isfinite(spacing_hz)) {
        return 0;
    }
    const double lo = centre_hz - span_hz / 2.0;
    const double hi = centre_hz + span_hz / 2.0;
    size_t count = 0;
    auto emit = [&](double hz) {
        if (out != nullptr && count < capacity) {
            out[count] = hz;
        }
        ++count;
    };
    // Harmonics of the reference, k >= 1 from ceil(lo / spacing) while k x spacing <= hi. The
    // last k is found arithmetically (and checked against the product) so that an absurd span
    // over a tiny spacing costs no more than the capacity; INT_MAX - 2 leaves room for the two
    // bridge spurs in the count.
    const double kFirst = std::max(1.0, std::ceil(lo / spacing_hz));
    double kLast = std::floor(hi / spacing_hz);
    // The quotient can be off by one against the product; two steps each way settle it (and stay
    // bounded where k is too large for +1 to change it).
    for (int i = 0; i < 2 && (kLast + 1.0) * spacing_hz <= hi; ++i) {
        kLast += 1.0;
    }
    for (int i = 0; i < 2 && kLast >= kFirst && kLast * spacing_hz > hi; ++i) {
        kLast -= 1.0;
    }
    const double harmonics = kLast >= kFirst ? kLast - kFirst + 1.0 : 0.0;
    if (harmonics >= static_cast<double>(INT_MAX - 2)) {
        count = INT_MAX - 2;
    } else {
        const size_t n = static_cast<size_t>(harmonics);
        for (size_t i = 0; i < n; ++i) {
            if (out == nullptr || i >= capacity) {
                count = n;
                break;
            }
            emit((kFirst + static_cast<double>(i)) * spacing_hz);
        }
    }
    // The bridge puts two spurs at +-9/32 of the span when the rate is a whole multiple of
    // 2,048,000 S/s.
    const double q = span_hz / 2048000.0;
    if (q > 0.5 && std::fabs(q - std::round(q)) < 1e-4) {
        emit(centre_hz - 9.0 * span_hz / 32.0);
        emit(centre_hz + 9.0 * span_hz / 32.0);
    }
    return static_cast<int>(count);
}

int msi_core_agc_step(int gain_db, float rms_dbfs, float peak_dbfs, float target_dbfs) {
    const double rms = rms_dbfs;
    const double peak = peak_dbfs;
    const double target = target_dbfs;
    long long gain = gain_db;
    if (peak > -3.0) {
        gain -= 6;
    } else if (rms > target + 4.0) {
        const double step = std::clamp(std::trunc((rms - target) * 0.5 + 0.5), 1.0, 6.0);
        gain -= static_cast<long long>(step);
    } else if (rms < target - 4.0) {
        double step = std::clamp(std::trunc((target - rms) * 0.5 + 0.5), 1.0, 6.0);
        if (peak + step > -6.0) {
            // Only the headroom left below a -6 dBFS peak; it is below the step here, so finite.
            step = std::max(0.0, std::trunc(-6.0 - peak));
        }
        gain += static_cast<long long>(step);
    }
    return static_cast<int>(std::clamp<long long>(gain, 0, MSI_CORE_MAX_GAIN_DB));
}

}  // extern "C"
