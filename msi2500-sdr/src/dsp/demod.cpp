// SPDX-License-Identifier: MIT
// Demodulator: complex baseband at k x 480 kHz -> 48 kHz audio in wide FM, narrow FM, AM, USB and
// LSB. Fixed intermediate rates: input -> 480 kHz (factor k) -> 240 kHz (2) -> 48 kHz (5).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <numbers>

#include "dsp_internal.h"
#include "dsp_kernels.h"
#include "msid.h"

namespace {

// Bandwidths per mode (Hz), indexed by msid_mode_t.
const double bw_default[MSID_MODE_COUNT] = {180000.0, 12500.0, 10000.0, 2800.0, 2800.0};
const double bw_min[MSID_MODE_COUNT] = {120000.0, 5000.0, 3000.0, 1500.0, 1500.0};
const double bw_max[MSID_MODE_COUNT] = {220000.0, 25000.0, 20000.0, 4000.0, 4000.0};

constexpr double kStageRate = 480000.0;  // after the first decimator
constexpr double kMpxRate = 240000.0;    // after the second
constexpr double kAudioRate = 48000.0;

// The de-emphasis time constant of narrow FM and AM (wide FM takes the handle's setting).
constexpr double kVoiceDeemphasisTau = 300e-6;
// Wide FM: 1/pi puts +-120 kHz deviation at +-1 at 240 kHz; 1.6 brings 75 kHz to full scale.
constexpr float kWfmDiscScale = 0.31830987f;
constexpr float kWfmGain = 1.6f;
// Narrow FM at 48 kHz: 48,000 / (2 pi 5,000), so +-5 kHz deviation is +-1 (atan2 in radians).
constexpr float kNfmDiscScale = 1.5278875f;
// The 241-tap filter at 240 kHz alone leaves a tone 1 kHz into the opposite sideband only about
// 20 dB down (its transition is ~5 kHz wide). A 129-tap low-pass at 48 kHz with the same cutoff
// brings everything more than ~1 kHz outside the passband below -60 dB (measured: a 1.25 kHz
// opposite tone lands at -2.85 kHz from the passband centre, -100 dB) for 12 MMAC/s.
constexpr int kSidebandTaps = 129;

// 4th-order Butterworth high-pass at 300 Hz for 48 kHz, two biquads (b0, b1, b2, a1, a2).
const float kVoiceHighpass[2][5] = {
    {0.96462625f, -1.9292525f, 0.96462625f, -1.9285085f, 0.92999643f},
    {0.98481852f, -1.9696370f, 0.98481852f, -1.9688776f, 0.97039658f},
};

}  // namespace

struct msid_demod {
    double input_rate;
    double bandwidth;
    double deemphasis_tau;
    msid_mode_t mode;
    int first_factor;
    int dc_removal;
    float volume;
    float squelch;
    float channel_power;
    int squelch_open;
    float dc_i, dc_q;
    msid::Oscillator channel_osc;    // at the input rate
    msid::Oscillator ssb_down;       // at 240 kHz
    msid::Oscillator ssb_up;         // at 48 kHz
    msid::Decimator chan_i, chan_q;  // input -> 480 kHz
    msid::Decimator d480_i, d480_q;  // 480 -> 240 kHz
    msid::Decimator d240_i, d240_q;  // 240 -> 48 kHz
    msid::Decimator audio;           // multiplex 240 -> 48 kHz (wide FM)
    msid::Decimator ssb_i, ssb_q;    // sideband filter at 48 kHz (factor 1)
    float deemph_coeff;
    float deemph_state;
    float am_last;
    float am_dc_out;
    float hp_state[2][4];  // x[n-1], x[n-2], y[n-1], y[n-2] per stage
    float agc_gain;
    float prev_i, prev_q;  // discriminator's previous sample
    msid::Buffer s480_i, s480_q;
    msid::Buffer s240_i, s240_q;
    msid::Buffer s48_i, s48_q;
    msid::Buffer audio_buf;
    msid::Buffer mpx;
    size_t mpx_count;
};

namespace {

// Every decimator of a handle, for what is done to all of them alike.
std::array<msid::Decimator*, 9> decimators(msid_demod* d) {
    return {&d->chan_i, &d->chan_q, &d->d480_i, &d->d480_q, &d->d240_i,
            &d->d240_q, &d->audio,  &d->ssb_i,  &d->ssb_q};
}

// The one-pole de-emphasis coefficient for a time constant at the audio rate.
float deemphasis_coeff(double tau_s) {
    return static_cast<float>(1.0 - std::exp(-1.0 / (tau_s * kAudioRate)));
}

void rebuild(msid_demod* d) {
    const double half = d->bandwidth / 2.0;
    switch (d->mode) {
        case MSID_MODE_WFM:
            msid::decim_retune(d->d480_i, half, kStageRate);
            msid::decim_retune(d->d480_q, half, kStageRate);
            d->deemph_coeff = deemphasis_coeff(d->deemphasis_tau);
            break;
        case MSID_MODE_NFM:
        case MSID_MODE_AM:
            msid::decim_retune(d->d480_i, 90000.0, kStageRate);
            msid::decim_retune(d->d480_q, 90000.0, kStageRate);
            msid::decim_retune(d->d240_i, half, kMpxRate);
            msid::decim_retune(d->d240_q, half, kMpxRate);
            d->deemph_coeff = deemphasis_coeff(kVoiceDeemphasisTau);
            break;
        case MSID_MODE_USB:
        case MSID_MODE_LSB: {
            msid::decim_retune(d->d480_i, 90000.0, kStageRate);
            msid::decim_retune(d->d480_q, 90000.0, kStageRate);
            // The passband lies 200 Hz .. 200 + bw from the carrier on the chosen side: shift its
            // centre to 0 Hz, low-pass, and shift it back after decimation.
            const double shift = (d->mode == MSID_MODE_USB ? 1.0 : -1.0) * (200.0 + half);
            d->ssb_down.step = -2.0 * std::numbers::pi * shift / kMpxRate;
            d->ssb_up.step = 2.0 * std::numbers::pi * shift / kAudioRate;
            msid::decim_retune(d->d240_i, half, kMpxRate);
            msid::decim_retune(d->d240_q, half, kMpxRate);
            msid::decim_retune(d->ssb_i, half, kAudioRate);
            msid::decim_retune(d->ssb_q, half, kAudioRate);
            break;
        }
        default:
            break;
    }
}

void free_all(msid_demod* d) {
    for (msid::Decimator* dec : decimators(d)) {
        msid::decim_free(*dec);
    }
    msid::Buffer* bufs[] = {&d->s480_i, &d->s480_q, &d->s240_i,    &d->s240_q,
                            &d->s48_i,  &d->s48_q,  &d->audio_buf, &d->mpx};
    for (msid::Buffer* b : bufs) {
        msid::release(*b);
    }
    d->~msid_demod();
    std::free(d);
}

// Frequency discriminator: phase step between consecutive samples, times scale. The previous
// sample carries across blocks.
void discriminate(msid_demod* d, const float* si, const float* sq, size_t n, float scale,
                  float* out) {
    if (n == 0) {
        return;
    }
    msid::kernels::discriminate(si, sq, n, d->prev_i, d->prev_q, scale, out);
    d->prev_i = si[n - 1];
    d->prev_q = sq[n - 1];
}

void deemphasis(msid_demod* d, float* x, size_t n) {
    float y = d->deemph_state;
    const float c = d->deemph_coeff;
    for (size_t k = 0; k < n; ++k) {
        y += c * (x[k] - y);
        x[k] = y;
    }
    d->deemph_state = y;
}

void voice_highpass(msid_demod* d, float* x, size_t n) {
    for (int s = 0; s < 2; ++s) {
        const float* c = kVoiceHighpass[s];
        float* st = d->hp_state[s];
        float x1 = st[0], x2 = st[1], y1 = st[2], y2 = st[3];
        for (size_t k = 0; k < n; ++k) {
            const float in = x[k];
            const float y = c[0] * in + c[1] * x1 + c[2] * x2 - c[3] * y1 - c[4] * y2;
            x2 = x1;
            x1 = in;
            y2 = y1;
            y1 = y;
            x[k] = y;
        }
        st[0] = x1;
        st[1] = x2;
        st[2] = y1;
        st[3] = y2;
    }
}

// The gain of AM and the sidebands, whose audio level follows the signal's strength. While the
// output stands above 0.3 (about -10 dB of full scale, headroom for speech peaks under the clamp
// at 1) the gain falls by 0.1 % a sample (6 dB in 14 ms at 48 kHz); otherwise it rises by 0.005 %
// a sample (about 21 dB a second): quick to catch a loud signal, slow to lift the noise between
// words. It stays within -60 dB and +100 dB.
void agc(msid_demod* d, float* x, size_t n) {
    float g = d->agc_gain;
    for (size_t k = 0; k < n; ++k) {
        const float v = x[k] * g;
        g *= std::fabs(v) > 0.3f ? 0.999f : 1.0000499f;
        g = g < 0.001f ? 0.001f : std::min(g, 100000.0f);
        x[k] = std::clamp(v, -1.0f, 1.0f);
    }
    d->agc_gain = g;
}

}  // namespace

extern "C" {

msid_demod_t* msid_demod_new(double input_rate_hz) {
    if (!(input_rate_hz > 0.0) || !std::isfinite(input_rate_hz)) {
        return nullptr;
    }
    const double k = std::round(input_rate_hz / kStageRate);
    if (k <= 0.0 || k > 1e6 || std::fabs(k * kStageRate - input_rate_hz) > 1.0) {
        return nullptr;
    }
    void* mem = std::calloc(1, sizeof(msid_demod));
    if (mem == nullptr) {
        return nullptr;
    }
    msid_demod* d = new (mem) msid_demod();
    d->input_rate = input_rate_hz;
    d->bandwidth = bw_default[MSID_MODE_WFM];
    d->deemphasis_tau = 50e-6;
    d->mode = MSID_MODE_WFM;
    d->first_factor = static_cast<int>(k);
    d->dc_removal = 1;
    d->volume = 0.7f;
    d->squelch = -150.0f;
    d->channel_power = -120.0f;
    d->squelch_open = 1;
    d->agc_gain = 1.0f;
    d->prev_i = 1.0f;
    d->prev_q = 0.0f;
    const int f = d->first_factor;
    bool ok = msid::decim_init(d->chan_i, 8 * f + 1, f, 200000.0, input_rate_hz)
              && msid::decim_init(d->chan_q, 8 * f + 1, f, 200000.0, input_rate_hz)
              && msid::decim_init(d->d480_i, 151, 2, 90000.0, kStageRate)
              && msid::decim_init(d->d480_q, 151, 2, 90000.0, kStageRate)
              && msid::decim_init(d->d240_i, 241, 5, 6000.0, kMpxRate)
              && msid::decim_init(d->d240_q, 241, 5, 6000.0, kMpxRate)
              && msid::decim_init(d->audio, 101, 5, 15000.0, kMpxRate)
              && msid::decim_init(d->ssb_i, kSidebandTaps, 1, 1400.0, kAudioRate)
              && msid::decim_init(d->ssb_q, kSidebandTaps, 1, 1400.0, kAudioRate);
    if (!ok) {
        free_all(d);
        return nullptr;
    }
    rebuild(d);
    return d;
}

void msid_demod_free(msid_demod_t* d) {
    if (d != nullptr) {
        free_all(d);
    }
}

void msid_demod_reset(msid_demod_t* d) {
    if (d == nullptr) {
        return;
    }
    for (msid::Decimator* dec : decimators(d)) {
        msid::decim_reset(*dec);
    }
    d->channel_osc.phase = 0.0;
    d->prev_i = 1.0f;
    d->prev_q = 0.0f;
    d->deemph_state = 0.0f;
    d->am_last = 0.0f;
    d->am_dc_out = 0.0f;
    for (auto& stage : d->hp_state) {
        std::fill(std::begin(stage), std::end(stage), 0.0f);
    }
}

void msid_demod_set_offset(msid_demod_t* d, double offset_hz) {
    if (d == nullptr) {
        return;
    }
    d->channel_osc.step = -2.0 * std::numbers::pi * offset_hz / d->input_rate;
}

void msid_demod_set_mode(msid_demod_t* d, msid_mode_t mode, double bandwidth_hz) {
    if (d == nullptr || mode >= MSID_MODE_COUNT) {
        return;
    }
    d->mode = mode;
    double bw = bandwidth_hz;
    if (!(bw > 0.0)) {
        bw = bw_default[mode];
    } else if (bw < bw_min[mode]) {
        bw = bw_min[mode];
    } else if (bw > bw_max[mode]) {
        bw = bw_max[mode];
    }
    d->bandwidth = bw;
    rebuild(d);
}

msid_mode_t msid_demod_mode(const msid_demod_t* d) {
    return d == nullptr ? 0 : d->mode;
}

double msid_demod_bandwidth(const msid_demod_t* d) {
    return d == nullptr ? 0.0 : d->bandwidth;
}

void msid_demod_set_volume(msid_demod_t* d, float gain) {
    if (d != nullptr) {
        d->volume = gain;
    }
}

void msid_demod_set_squelch(msid_demod_t* d, float threshold_db) {
    if (d != nullptr) {
        d->squelch = threshold_db;
    }
}

void msid_demod_set_deemphasis(msid_demod_t* d, double tau_s) {
    if (d == nullptr || !(tau_s > 0.0)) {
        return;
    }
    d->deemphasis_tau = tau_s;
    if (d->mode == MSID_MODE_WFM) {
        d->deemph_coeff = deemphasis_coeff(tau_s);
    }
}

void msid_demod_set_dc_removal(msid_demod_t* d, int enabled) {
    if (d != nullptr) {
        d->dc_removal = enabled != 0 ? 1 : 0;
    }
}

float msid_demod_channel_power(const msid_demod_t* d) {
    return d == nullptr ? -120.0f : d->channel_power;
}

int msid_demod_squelch_open(const msid_demod_t* d) {
    return d == nullptr ? 0 : d->squelch_open;
}

const float* msid_demod_mpx(const msid_demod_t* d, size_t* count) {
    if (d == nullptr) {
        if (count != nullptr) {
            *count = 0;
        }
        return nullptr;
    }
    if (count != nullptr) {
        *count = d->mpx_count;
    }
    return d->mpx.data;
}

size_t msid_demod_process(msid_demod_t* d, const float* iq, size_t pairs, float* out,
                          size_t capacity) {
    if (d == nullptr || iq == nullptr || pairs == 0) {
        return 0;
    }
    d->mpx_count = 0;
    const size_t n = pairs;
    const size_t n480 = n / static_cast<size_t>(d->first_factor) + 2;
    const size_t nrest = n480 / 2 + 2;
    // Every buffer and filter history is sized before any state changes, so a failed growth
    // leaves the handle as it was.
    bool ok = msid::grow(d->s480_i, n480) && msid::grow(d->s480_q, n480)
              && msid::grow(d->s240_i, nrest) && msid::grow(d->s240_q, nrest)
              && msid::grow(d->s48_i, nrest) && msid::grow(d->s48_q, nrest)
              && msid::grow(d->audio_buf, nrest) && msid::grow(d->mpx, nrest)
              && msid::decim_reserve(d->chan_i, msid::kChannelChunk)
              && msid::decim_reserve(d->chan_q, msid::kChannelChunk)
              && msid::decim_reserve(d->d480_i, n480) && msid::decim_reserve(d->d480_q, n480)
              && msid::decim_reserve(d->d240_i, nrest) && msid::decim_reserve(d->d240_q, nrest)
              && msid::decim_reserve(d->audio, nrest) && msid::decim_reserve(d->ssb_i, nrest)
              && msid::decim_reserve(d->ssb_q, nrest);
    if (!ok) {
        return 0;
    }
    // Non-finite input is zeroed for the filters; the block itself counts as unmeasurable.
    float dc_i = 0.0f, dc_q = 0.0f;
    if (d->dc_removal) {
        double sum_i = 0.0, sum_q = 0.0;
        msid::kernels::finite_sums(iq, n, &sum_i, &sum_q);
        const float mean_i = static_cast<float>(sum_i / static_cast<double>(n));
        const float mean_q = static_cast<float>(sum_q / static_cast<double>(n));
        const float alpha = static_cast<float>(1.0 - std::pow(0.99999, static_cast<double>(n)));
        d->dc_i += alpha * (mean_i - d->dc_i);
        d->dc_q += alpha * (mean_q - d->dc_q);
        dc_i = d->dc_i;
        dc_q = d->dc_q;
    }
    // To 480 kHz, the estimate subtracted on the way.
    size_t bad_samples = 0;
    const size_t m = msid::channel_stage(d->channel_osc, d->chan_i, d->chan_q, iq, n, dc_i, dc_q,
                                         d->s480_i.data, d->s480_q.data, &bad_samples);
    // At 240 kHz.
    const size_t k240 = msid::decim_run(d->d480_i, d->s480_i.data, m, d->s240_i.data);
    msid::decim_run(d->d480_q, d->s480_q.data, m, d->s240_q.data);
    if (k240 == 0) {
        return 0;
    }

    float* audio = d->audio_buf.data;
    size_t produced = 0;
    switch (d->mode) {
        case MSID_MODE_WFM: {
            d->channel_power = msid::mean_power_db(d->s240_i.data, d->s240_q.data, k240);
            discriminate(d, d->s240_i.data, d->s240_q.data, k240, kWfmDiscScale, d->mpx.data);
            d->mpx_count = k240;
            // At 48 kHz.
            produced = msid::decim_run(d->audio, d->mpx.data, k240, audio);
            deemphasis(d, audio, produced);
            for (size_t k = 0; k < produced; ++k) {
                audio[k] *= kWfmGain;
            }
            break;
        }
        case MSID_MODE_NFM: {
            produced = msid::decim_run(d->d240_i, d->s240_i.data, k240, d->s48_i.data);
            msid::decim_run(d->d240_q, d->s240_q.data, k240, d->s48_q.data);
            d->channel_power = msid::mean_power_db(d->s48_i.data, d->s48_q.data, produced);
            discriminate(d, d->s48_i.data, d->s48_q.data, produced, kNfmDiscScale, audio);
            deemphasis(d, audio, produced);
            voice_highpass(d, audio, produced);
            break;
        }
        case MSID_MODE_AM: {
            produced = msid::decim_run(d->d240_i, d->s240_i.data, k240, d->s48_i.data);
            msid::decim_run(d->d240_q, d->s240_q.data, k240, d->s48_q.data);
            d->channel_power = msid::mean_power_db(d->s48_i.data, d->s48_q.data, produced);
            const float* si = d->s48_i.data;
            const float* sq = d->s48_q.data;
            // The carrier is the envelope's steady part: a one-pole DC blocker (pole 0.995, a
            // corner near 38 Hz at 48 kHz, below the voice band) leaves the modulation.
            float last = d->am_last, y = d->am_dc_out;
            for (size_t k = 0; k < produced; ++k) {
                const float mag = std::sqrt(si[k] * si[k] + sq[k] * sq[k]);
                y = 0.995f * y + (mag - last);
                last = mag;
                audio[k] = y;
            }
            d->am_last = last;
            d->am_dc_out = y;
            agc(d, audio, produced);
            break;
        }
        case MSID_MODE_USB:
        case MSID_MODE_LSB: {
            msid::osc_run(d->ssb_down, d->s240_i.data, d->s240_q.data, k240);
            // At 48 kHz: decimated into the audio buffer, then the sideband filter.
            produced = msid::decim_run(d->d240_i, d->s240_i.data, k240, audio);
            msid::decim_run(d->ssb_i, audio, produced, d->s48_i.data);
            msid::decim_run(d->d240_q, d->s240_q.data, k240, audio);
            msid::decim_run(d->ssb_q, audio, produced, d->s48_q.data);
            d->channel_power = msid::mean_power_db(d->s48_i.data, d->s48_q.data, produced);
            msid::osc_run(d->ssb_up, d->s48_i.data, d->s48_q.data, produced);
            std::copy(d->s48_i.data, d->s48_i.data + produced, audio);
            agc(d, audio, produced);
            break;
        }
        default:
            break;
    }

    if (bad_samples > 0) {
        d->channel_power = std::numeric_limits<float>::quiet_NaN();
    }
    const size_t count = std::min(produced, capacity);
    // A NaN power compares false and closes the squelch.
    d->squelch_open = d->channel_power >= d->squelch ? 1 : 0;
    if (out == nullptr) {
        return 0;
    }
    if (!d->squelch_open) {
        std::fill(out, out + count, 0.0f);
        return count;
    }
    const float vol = d->volume;
#pragma omp simd
    for (size_t k = 0; k < count; ++k) {
        const float v = audio[k] * vol;
        out[k] = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
    }
    return count;
}

}  // extern "C"
