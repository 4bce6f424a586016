// SPDX-License-Identifier: MIT
// Receiver settings: range checks, derived values, tuner programming and gain writes.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "device.h"

namespace msi_driver {

// Holds what the user asked for, the values derived from it, and the writes that bring the tuner
// and gain into line. A typical setter checks its range, takes the device mutex and stores the
// request; on a running stream it then writes to the hardware, otherwise the next hardware_start
// does. Rate, format and transfer mode are refused while streaming. Tuner words already sent are
// remembered so a retune can skip them, and a settle hold can withhold blocks around a frequency
// change. The functions that write tuner or gain words expect the mutex to be held.
double reference_hz(const msi_device* d) {
    return MSI_CORE_XTAL_HZ * (1.0 + d->ppm * 1e-6);
}

// A restart counts as streaming, so rate and format stay fixed while the USB thread programs the
// hardware from them.
bool streaming_state(const msi_device* d) {
    int s = d->state.load();
    return s == MSI_STATE_STREAMING || s == MSI_STATE_RESTARTING;
}

// A calculation that fails keeps the old derived value.
void recompute(msi_device* d) {
    // The two calculations stand alone: if one fails, the other still updates its values.
    msi_adc_regs_t adc{};
    if (msi_core_adc_regs(d->rate_sps, d->format, &adc, reference_hz(d)) == MSI_OK) {
        d->actual_rate_sps = adc.actual_rate;
    }
    msi_tuner_regs_t tuner{};
    if (msi_core_tuner_regs(d->freq_hz, d->bw_request_hz, d->rate_sps, &tuner, reference_hz(d))
        == MSI_OK) {
        d->actual_freq_hz = tuner.actual_hz;
        d->bw_hz = tuner.filter_hz;
    }
}

int write_gain(msi_device* d) {
    // last_band is the band the tuner was last given. It is null before the first programming,
    // when the frequency decides.
    const msi_band_t* band = d->last_band ? d->last_band : msi_core_band_for(d->freq_hz);
    // A negative request marks reductions set by hand through msi_set_gain_reduction, which are
    // sent as they stand.
    if (d->gain_request_db >= 0) {
        // A band change moves the LNA reduction to the new band's size.
        msi_core_gain_split(d->gain_request_db, band, &d->lna, &d->mixer, &d->if_reduction_db);
    }
    int err = write_reg(d, 9, msi_core_gain_reg(band, d->lna, d->mixer, d->if_reduction_db));
    if (err == MSI_OK) {
        err = write_reg(d, 9, 0x3FFFF6);
    }
    return err;
}

// The flag tells an unset or empty variable from one set to 0, since 0 is a usable field value.
static long env_long(const char* name, bool* present) {
    const char* text = std::getenv(name);
    *present = text && *text;
    return *present ? std::strtol(text, nullptr, 10) : 0;
}

int apply_tuner(msi_device* d) {
    msi_tuner_regs_t t{};
    // All words are worked out before the first write, so a failed calculation leaves the tuner
    // and the remembered words untouched.
    int err = msi_core_tuner_regs(d->freq_hz, d->bw_request_hz, d->rate_sps, &t, reference_hz(d));
    if (err != MSI_OK) {
        return err;
    }
    uint32_t reg8 = d->reg8_override >= 0 ? static_cast<uint32_t>(d->reg8_override) : t.band->reg8;
    uint32_t word0 = t.reg0;
    bool present = false;
    long if_mode = env_long("MSI_IF_MODE", &present);
    if (present) {
        // Replaces bits 12 and 13 only: mode 2 sets 0x2000, and 5 is cut to 1 by the mask.
        word0 = (word0 & ~(3u << 12)) | ((static_cast<uint32_t>(if_mode) & 3u) << 12);
    }
    long if_bw = env_long("MSI_IF_BW", &present);
    if (present) {
        // Replaces bits 14 to 16 only: the value 5 sets 0x14000.
        word0 = (word0 & ~(7u << 14)) | ((static_cast<uint32_t>(if_bw) & 7u) << 14);
    }
    // Everything is written after a stop or a failed attempt; a debug level above 2 forces it each
    // time.
    bool full = !d->tuner_programmed || d->debug > 2;
    // Stays false until the last write has succeeded. An error half-way thus makes the next call
    // send every word, whatever the remembered ones say.
    d->tuner_programmed = false;
    if (full || reg8 != d->last_reg8) {
        if ((err = write_reg(d, 8, reg8)) != MSI_OK) {
            return err;
        }
    }
    // The synthesiser takes the new words between the 0x0E and 0x0D commands.
    if ((err = write_reg(d, 9, 0x00000E)) != MSI_OK || (err = write_reg(d, 9, t.reg3)) != MSI_OK) {
        return err;
    }
    if (full || word0 != d->last_word0) {
        if ((err = write_reg(d, 9, word0)) != MSI_OK) {
            return err;
        }
    }
    if ((err = write_reg(d, 9, t.reg5)) != MSI_OK || (err = write_reg(d, 9, t.reg2)) != MSI_OK
        || (err = write_reg(d, 9, 0x00000D)) != MSI_OK) {
        return err;
    }
    // Compared before last_band is overwritten, and last_band is set before write_gain, which
    // splits the gain for the band found there.
    bool band_changed = t.band != d->last_band;
    d->last_band = t.band;
    if (full || band_changed) {
        if ((err = write_gain(d)) != MSI_OK) {
            return err;
        }
    }
    // Remembered only now, when the tuner is known to have taken them.
    d->last_reg8 = reg8;
    d->last_word0 = word0;
    d->tuner_programmed = true;
    d->actual_freq_hz = t.actual_hz;
    d->bw_hz = t.filter_hz;
    return MSI_OK;
}

}  // namespace msi_driver

using namespace msi_driver;

namespace {

// Pairs a hold lets pass after its retune: everything that may still arrive from before it (what
// the transfers in flight can carry, the bridge's buffer and a block part-way through
// reassembly), then the settle time. A transfer carries whole blocks in each packet.
uint64_t hold_pairs(const msi_device* d, uint32_t settle_us) {
    // Rounds up, so a transfer of two and a half blocks counts as three.
    const uint64_t per_transfer =
        (static_cast<uint64_t>(d->transfer_bytes) + MSI_CORE_BLOCK_BYTES - 1)
        / MSI_CORE_BLOCK_BYTES;
    const uint64_t blocks = d->slots.size() * per_transfer + kBridgeBufferBlocks + 1;
    // Falls back on the requested rate while no actual rate has been derived.
    const double rate = d->actual_rate_sps > 0.0 ? d->actual_rate_sps : d->rate_sps;
    // A fraction of a pair is rounded up: 300 us at 2,048,000 pairs per second is 614.4, so 615
    // pairs.
    const auto settle = static_cast<uint64_t>(std::ceil(settle_us * 1e-6 * rate));
    return blocks * msi_core_pairs_per_block(d->format) + settle;
}

// Retune with the settle hold: every block delivered from now on is held back until the tuner
// has settled after the new words, by the stream's own count of what arrived since and by the
// clock estimate.
int retune_with_hold(msi_device* d, uint64_t old_hz) {
    // Set before the tuner is touched, so blocks delivered while the words are being written are
    // held as well.
    msi_core_rx_set_deadline(&d->rx, MSI_CORE_HOLD_RETUNING);
    // Waits for a delivery already under way, which may have passed the hold test earlier. The
    // count bounds the wait at roughly 100 ms or somewhat more, since each sleep can overrun.
    for (int k = 0; k < 20000 && msi_core_rx_in_delivery(&d->rx); ++k) {
        std::this_thread::sleep_for(std::chrono::microseconds(5));
    }
    if (msi_core_rx_in_delivery(&d->rx)) {
        // That delivery may still hand on blocks of the old tuning after the new words.
        msi_core_rx_taint_hold(&d->rx);
    }
    int err = apply_tuner(d);
    // A settle time of 0 means that it is worked out from the jump between the two frequencies.
    uint32_t settle = d->settle_us ? d->settle_us : msi_core_settle_us(old_hz, d->freq_hz);
    if (err == MSI_OK) {
        msi_core_rx_set_hold(&d->rx, msi_core_monotonic_ns() + uint64_t{settle} * 1000u,
                             hold_pairs(d, settle));
    } else {
        // Lifts the hold after a failed retune; no settle deadline would follow to replace the
        // retuning mark.
        msi_core_rx_set_deadline(&d->rx, 0);
    }
    // Counts attempts, including those that failed.
    d->retunes.fetch_add(1);
    return err;
}

}  // namespace

extern "C" {

int msi_set_sample_rate(msi_device_t* dev, uint32_t rate_sps) {
    if (!dev || rate_sps < MSI_CORE_MIN_RATE_SPS || rate_sps > MSI_CORE_MAX_RATE_SPS) {
        return MSI_ERR_RANGE;
    }
    std::lock_guard lock(dev->mutex);
    // The stored request is resolved again, since the new rate may call for another format.
    // Nothing is stored until all checks have passed, so a refusal leaves the settings whole.
    uint32_t format = msi_core_resolve_format(dev->format_request, rate_sps);
    if (rate_sps > msi_core_format_max_rate(format)) {
        return MSI_ERR_RANGE;
    }
    if (streaming_state(dev)) {
        return MSI_ERR_STREAMING;
    }
    dev->rate_sps = rate_sps;
    dev->format = format;
    recompute(dev);
    return MSI_OK;
}

int msi_set_format(msi_device_t* dev, uint32_t format) {
    if (!dev || format > 4) {
        return MSI_ERR_RANGE;
    }
    std::lock_guard lock(dev->mutex);
    uint32_t effective = msi_core_resolve_format(format, dev->rate_sps);
    if (dev->rate_sps > msi_core_format_max_rate(effective)) {
        return MSI_ERR_RANGE;
    }
    if (streaming_state(dev)) {
        return MSI_ERR_STREAMING;
    }
    // The request is kept beside the effective format for later rate changes.
    dev->format_request = format;
    dev->format = effective;
    recompute(dev);
    return MSI_OK;
}

int msi_set_frequency(msi_device_t* dev, uint64_t freq_hz) {
    if (!dev || freq_hz < 100'000 || freq_hz > 2'000'000'000) {
        return MSI_ERR_RANGE;
    }
    // A frequency inside the overall range can still lie in no band.
    if (!msi_core_band_for(freq_hz)) {
        return MSI_ERR_UNSUPPORTED;
    }
    std::lock_guard lock(dev->mutex);
    uint64_t old_hz = dev->freq_hz;
    // Stored first because apply_tuner reads it from the device; the old value is put back below
    // if the tuner refuses.
    dev->freq_hz = freq_hz;
    if (!streaming_state(dev)) {
        recompute(dev);
        return MSI_OK;
    }
    int err =
        dev->hold.load() && freq_hz != old_hz ? retune_with_hold(dev, old_hz) : apply_tuner(dev);
    if (err != MSI_OK) {
        dev->freq_hz = old_hz;
    }
    return err;
}

// Only stores the choice for later retunes; a settle time of 0 leaves it to be worked out for each
// jump. Switching off also ends a hold in progress.
int msi_set_settle_hold(msi_device_t* dev, int on, uint32_t settle_us) {
    if (!dev || settle_us > 1'000'000) {
        return MSI_ERR_RANGE;
    }
    std::lock_guard lock(dev->mutex);
    dev->settle_us = settle_us;
    dev->hold.store(on ? 1 : 0);
    if (!on) {
        msi_core_rx_set_deadline(&dev->rx, 0);
    }
    return MSI_OK;
}

int msi_set_bandwidth(msi_device_t* dev, int32_t bw_hz) {
    if (!dev || bw_hz < 0 || bw_hz > static_cast<int32_t>(MSI_CORE_MAX_BW_HZ)) {
        return MSI_ERR_RANGE;
    }
    std::lock_guard lock(dev->mutex);
    dev->bw_request_hz = static_cast<uint32_t>(bw_hz);
    if (streaming_state(dev)) {
        return apply_tuner(dev);
    }
    recompute(dev);
    return MSI_OK;
}

int msi_set_ppm(msi_device_t* dev, double ppm) {
    // Written as a negated test so that NaN, which fails every comparison, is refused too.
    if (!dev || !(std::fabs(ppm) <= 200.0)) {
        return MSI_ERR_RANGE;
    }
    std::lock_guard lock(dev->mutex);
    dev->ppm = ppm;
    int err = streaming_state(dev) ? apply_tuner(dev) : MSI_OK;
    // Needed even after apply_tuner, which leaves actual_rate_sps alone although it depends on the
    // reference as well.
    recompute(dev);
    return err;
}

int msi_set_gain(msi_device_t* dev, int32_t gain_db) {
    if (!dev) {
        return MSI_ERR_RANGE;
    }
    // Cleared before the mutex: an AGC step waiting for the mutex sees it off and stands back.
    dev->agc.store(0);
    std::lock_guard lock(dev->mutex);
    // Cleared again because msi_set_agc may have switched it on while this call waited for the
    // mutex.
    dev->agc.store(0);
    dev->gain_request_db =
        gain_db < 0 ? 0 : (gain_db > MSI_CORE_MAX_GAIN_DB ? MSI_CORE_MAX_GAIN_DB : gain_db);
    // Split now even when idle, so msi_get_gain reports the new setting before a stream starts.
    msi_core_gain_split(dev->gain_request_db, msi_core_band_for(dev->freq_hz), &dev->lna,
                        &dev->mixer, &dev->if_reduction_db);
    return streaming_state(dev) ? write_gain(dev) : MSI_OK;
}

int msi_set_gain_reduction(msi_device_t* dev, int lna, int mixer, uint32_t if_reduction_db) {
    if (!dev || if_reduction_db > MSI_CORE_MAX_IF_REDUCTION_DB) {
        return MSI_ERR_RANGE;
    }
    std::lock_guard lock(dev->mutex);
    // Keeps write_gain from replacing the manual split with one worked out from a total.
    dev->gain_request_db = -1;
    dev->lna = lna ? 1 : 0;
    dev->mixer = mixer ? 1 : 0;
    dev->if_reduction_db = static_cast<int>(if_reduction_db);
    return streaming_state(dev) ? write_gain(dev) : MSI_OK;
}

int msi_set_agc(msi_device_t* dev, int on, double target_dbfs) {
    // The negated range test also refuses NaN. The USB thread acts on the new target after its
    // next level measurement.
    if (!dev || !(target_dbfs >= -60.0 && target_dbfs <= -6.0)) {
        return MSI_ERR_RANGE;
    }
    std::lock_guard lock(dev->mutex);
    dev->agc_target_dbfs = target_dbfs;
    dev->agc.store(on ? 1 : 0);
    return MSI_OK;
}

int msi_set_iq_correction(msi_device_t* dev, int on) {
    if (!dev) {
        return MSI_ERR_RANGE;
    }
    msi_core_rx_set_iq_correction(&dev->rx, on ? 1 : 0);
    return MSI_OK;
}

int msi_set_transfer(msi_device_t* dev, uint32_t mode) {
    if (!dev || mode > 1) {
        return MSI_ERR_RANGE;
    }
    const char* bulk = std::getenv("MSI_EXPERIMENTAL_BULK");
    // Only the presence of the variable counts, not its text.
    if (mode == 1 && !bulk) {
        return MSI_ERR_UNSUPPORTED;
    }
    std::lock_guard lock(dev->mutex);
    if (streaming_state(dev)) {
        return MSI_ERR_STREAMING;
    }
    dev->transfer_mode = mode;
    return MSI_OK;
}

uint32_t msi_get_sample_rate(msi_device_t* dev) {
    if (!dev) {
        return 0;
    }
    std::lock_guard lock(dev->mutex);
    return dev->rate_sps;
}

double msi_get_actual_sample_rate(msi_device_t* dev) {
    if (!dev) {
        return 0.0;
    }
    std::lock_guard lock(dev->mutex);
    return dev->actual_rate_sps;
}

uint32_t msi_get_format(msi_device_t* dev) {
    if (!dev) {
        return 0;
    }
    std::lock_guard lock(dev->mutex);
    return dev->format;
}

uint64_t msi_get_frequency(msi_device_t* dev) {
    if (!dev) {
        return 0;
    }
    std::lock_guard lock(dev->mutex);
    return dev->freq_hz;
}

double msi_get_actual_frequency(msi_device_t* dev) {
    if (!dev) {
        return 0.0;
    }
    std::lock_guard lock(dev->mutex);
    return dev->actual_freq_hz;
}

uint32_t msi_get_bandwidth(msi_device_t* dev) {
    if (!dev) {
        return 0;
    }
    std::lock_guard lock(dev->mutex);
    return dev->bw_hz;
}

double msi_get_ppm(msi_device_t* dev) {
    if (!dev) {
        return 0.0;
    }
    std::lock_guard lock(dev->mutex);
    return dev->ppm;
}

// Adds up the reductions in force instead of returning the request, so gains set by hand or by the
// AGC are reported too.
int msi_get_gain(msi_device_t* dev) {
    if (!dev) {
        return 0;
    }
    std::lock_guard lock(dev->mutex);
    return msi_core_gain_total(msi_core_band_for(dev->freq_hz), dev->lna, dev->mixer,
                               dev->if_reduction_db);
}

int msi_get_agc(msi_device_t* dev) {
    return dev ? dev->agc.load() : 0;
}

int msi_get_iq_correction(msi_device_t* dev) {
    return dev ? msi_core_rx_iq_correction(&dev->rx) : 0;
}

// Either pointer may be null. The values read -120 dBFS from opening until the first measurement.
void msi_get_level(msi_device_t* dev, float* rms_dbfs, float* peak_dbfs) {
    if (rms_dbfs) {
        *rms_dbfs = dev ? dev->rms_dbfs.load() : 0.0f;
    }
    if (peak_dbfs) {
        *peak_dbfs = dev ? dev->peak_dbfs.load() : 0.0f;
    }
}

uint64_t msi_get_disturbances(msi_device_t* dev) {
    return dev ? msi_core_rx_disturbances(&dev->rx) : 0;
}

void msi_get_retune_stats(msi_device_t* dev, uint64_t* retunes, uint64_t* hold_dropped_pairs) {
    if (retunes) {
        *retunes = dev ? dev->retunes.load() : 0;
    }
    if (hold_dropped_pairs) {
        *hold_dropped_pairs = dev ? msi_core_rx_hold_dropped(&dev->rx) : 0;
    }
}

int msi_get_reference_spurs(msi_device_t* dev, double* out, int capacity) {
    if (!dev) {
        return 0;
    }
    // Refused before the cast, which would turn a negative capacity into a huge size.
    if (capacity < 0) {
        return MSI_ERR_RANGE;
    }
    std::lock_guard lock(dev->mutex);
    // Uses the derived frequency and rate, not the requested ones, since spur positions depend on
    // what the hardware does.
    return msi_core_reference_spurs(out, static_cast<size_t>(capacity), dev->actual_freq_hz,
                                    dev->actual_rate_sps, reference_hz(dev));
}

int msi_list_bandwidths(uint32_t* out, int capacity) {
    return msi_core_list_bandwidths(out, capacity < 0 ? 0 : static_cast<size_t>(capacity));
}

int msi_frequency_supported(uint64_t freq_hz) {
    return msi_core_band_for(freq_hz) ? 1 : 0;
}

}  // extern "C"
