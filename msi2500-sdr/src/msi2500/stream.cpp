// SPDX-License-Identifier: MIT
// Streaming: bridge start and stop, and the USB thread that handles the transfer completions,
// measures levels, runs the AGC and restarts a stalled stream.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <pthread.h>
#include <sched.h>

#include "device.h"

namespace msi_driver {

namespace {

// Starts and stops the receiver and runs one USB thread for as long as it streams. That thread
// pumps libusb, which completes the transfers, then looks for fresh data, measures levels, steps
// the AGC and checks the watchdog. A stall drains the transfers and programs the hardware anew,
// until data returns or the restart limit is reached. The device mutex guards settings and
// hardware access; it is not held while callbacks for events run or while the thread is joined.
// After the thread ends by itself, msi_stop_rx is still needed to free the transfers.
constexpr uint64_t kLevelPeriodMs = 250;

const char* event_name(int event) {
    switch (event) {
        case MSI_EVENT_STALL:
            return "stall";
        case MSI_EVENT_RECOVERED:
            return "recovered";
        case MSI_EVENT_FAILED:
            return "failed";
        default:
            return "disconnected";
    }
}

// The callback is copied under the mutex and called after its release, so it may use setters that
// take the mutex. It runs on the USB thread and so must not stop or close the device, which would
// join that thread. Callers must not hold the mutex.
void raise_event(msi_device* d, int event) {
    msi_log(d->debug, 1, "event: %s", event_name(event));
    msi_event_callback_t cb = nullptr;
    void* user = nullptr;
    {
        std::lock_guard lock(d->mutex);
        cb = d->event_cb;
        user = d->event_user;
    }
    if (cb) {
        cb(d, event, user);
    }
}

// Writes MSI_EXTRA_REGS: "reg:val,reg:val" in hexadecimal; a pair that does not read as two
// numbers is skipped; the list ends at the first missing comma or an empty element.
int write_extra_regs(msi_device* d) {
    const char* p = d->extra_regs;
    while (p && *p) {
        unsigned reg = 0;
        unsigned value = 0;
        if (std::sscanf(p, "%x:%x", &reg, &value) == 2) {
            // "5:c,zz,3:10" writes 0x0C to register 5, skips zz and writes 0x10 to register 3. The
            // cast and mask cut each number to what a register write can carry.
            int err = write_reg(d, static_cast<uint8_t>(reg), value & 0xFFFFFF);
            if (err != MSI_OK) {
                return err;
            }
        }
        p = std::strchr(p, ',');
        if (!p || p[1] == ',' || p[1] == '\0') {
            break;
        }
        ++p;
    }
    return MSI_OK;
}

// Asks for SCHED_FIFO at the lowest real-time priority: enough to pre-empt ordinary threads
// without starving the system. Refused without CAP_SYS_NICE or an RLIMIT_RTPRIO allowance.
void set_thread_priority(msi_device* d) {
    pthread_setname_np(pthread_self(), "USB");
    if (!d->realtime) {
        msi_log(d->debug, 1, "USB thread: policy SCHED_OTHER (%d)", 0);
        return;
    }
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    // A refusal is only logged; the thread goes on with its ordinary policy.
    bool on = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    msi_log(d->debug, 1, "USB thread: policy SCHED_FIFO %d, real-time policy %s",
            param.sched_priority, on ? "on" : "refused");
}

void measure_levels(msi_device* d) {
    uint64_t now = msi_core_monotonic_ms();
    if (now - d->last_level_ms < kLevelPeriodMs) {
        return;
    }
    msi_level_sums_t sums{};
    msi_core_rx_take_levels(&d->rx, &sums);
    float rms = 0.0f;
    float peak = 0.0f;
    // Without a usable measurement last_level_ms stays as it was, so the next pass of the loop
    // tries again at once.
    if (!msi_core_levels_measure(&sums, &rms, &peak)) {
        return;
    }
    d->rms_dbfs.store(rms);
    d->peak_dbfs.store(peak);
    d->last_level_ms = now;
    // The AGC rests during a restart, when the hardware is being programmed afresh.
    if (!d->agc.load() || d->state.load() != MSI_STATE_STREAMING) {
        return;
    }
    std::lock_guard lock(d->mutex);
    // msi_set_gain may have turned the AGC off while this thread waited for the mutex; the
    // user's gain must not be overwritten by a step computed before that.
    if (!d->agc.load()) {
        return;
    }
    const msi_band_t* band = msi_core_band_for(d->freq_hz);
    // Starts from the reductions in force, so a gain set by hand is where the AGC carries on from.
    int current = msi_core_gain_total(band, d->lna, d->mixer, d->if_reduction_db);
    int wanted = msi_core_agc_step(current, rms, peak, static_cast<float>(d->agc_target_dbfs));
    int lna = 0, mixer = 0, if_red = 0;
    msi_core_gain_split(wanted, band, &lna, &mixer, &if_red);
    // Compares totals after the split, because the wanted gain may come out as the same
    // reductions; then nothing is written.
    if (msi_core_gain_total(band, lna, mixer, if_red) != current) {
        // Stored as the request so that write_gain, and a later band change, split this gain.
        d->gain_request_db = wanted;
        write_gain(d);
        msi_log(d->debug, 1, "agc: rms %.1f peak %.1f dBFS -> gain %d dB", static_cast<double>(rms),
                static_cast<double>(peak), wanted);
    }
}

void end_disconnected(msi_device* d) {
    // Set before the event, so a callback that asks for the state sees the new one.
    d->state.store(MSI_STATE_DISCONNECTED);
    raise_event(d, MSI_EVENT_DISCONNECTED);
}

// Returns false when the thread is to end (the receiver vanished).
bool restart_stream(msi_device* d) {
    d->restart_count += 1;
    d->state.store(MSI_STATE_RESTARTING);
    raise_event(d, MSI_EVENT_STALL);
    // Blocks are refused first, so nothing from the stalled stream is passed on while its
    // transfers are taken back.
    msi_core_rx_set_accept(&d->rx, 0);
    drain(d);
    if (d->disconnected.load()) {
        msi_log(d->debug, 1, "restart %u/%u: %s", d->restart_count, d->restart_limit.load(),
                msi_strerror(MSI_ERR_DISCONNECTED));
        end_disconnected(d);
        return false;
    }
    // Data seen before the stall must not count as data after this restart: a restart that
    // fails would otherwise read as recovered, and the stream would never be left failed.
    msi_core_rx_restart(&d->rx);
    int err = MSI_OK;
    {
        // Held for the hardware part only; raising an event takes the same mutex and would
        // deadlock inside it.
        std::lock_guard lock(d->mutex);
        hardware_stop(d);
        err = hardware_start(d);
    }
    if (err == MSI_OK && d->outstanding.load() > 0) {
        // Transfers the drain could not take back are still in flight: new ones are not
        // submitted alongside them; the next expiry tries again.
        err = MSI_ERR_USB;
    }
    if (err == MSI_OK) {
        msi_core_rx_restart(&d->rx);
        // Gives the restarted stream a full watchdog period before it can count as stalled.
        msi_core_rx_set_last_data_ms(&d->rx, msi_core_monotonic_ms());
        // The transfers are queued before the start command, so the first data finds buffers
        // waiting.
        if (submit_all(d) == 0) {
            if (d->disconnected.load()) {
                msi_log(d->debug, 1, "restart %u/%u: %s", d->restart_count, d->restart_limit.load(),
                        msi_strerror(MSI_ERR_DISCONNECTED));
                end_disconnected(d);
                return false;
            }
            err = MSI_ERR_USB;
        } else {
            msi_core_rx_set_accept(&d->rx, 1);
            std::lock_guard lock(d->mutex);
            err = vendor_request(d, kRequestStart, 0, 0);
        }
    }
    msi_log(d->debug, 1, "restart %u/%u: %s", d->restart_count, d->restart_limit.load(),
            msi_strerror(err));
    if (err == MSI_ERR_DISCONNECTED || d->disconnected.load()) {
        end_disconnected(d);
        return false;
    }
    // True even when the restart failed: the thread keeps running and a later watchdog expiry
    // tries again.
    return true;
}

void usb_thread(msi_device* d) {
    set_thread_priority(d);
    d->last_level_ms = msi_core_monotonic_ms();
    while (!d->stop.load()) {
        // With no USB traffic the loop still wakes about every 100 ms to see a stop, an unplug or
        // a stall.
        timeval tv{0, 100'000};
        libusb_handle_events_timeout_completed(d->ctx, &tv, nullptr);
        if (d->disconnected.load()) {
            end_disconnected(d);
            break;
        }
        if (msi_core_rx_data_arrived(&d->rx)) {
            if (d->state.load() == MSI_STATE_RESTARTING) {
                d->state.store(MSI_STATE_STREAMING);
                d->restarts.fetch_add(1);
                raise_event(d, MSI_EVENT_RECOVERED);
            }
            // Data clears the count, so the limit applies to restarts in a row without data.
            d->restart_count = 0;
        }
        measure_levels(d);
        uint32_t watchdog_ms = d->watchdog_ms.load();
        // A timeout of 0 switches the watchdog off.
        if (watchdog_ms != 0
            && msi_core_monotonic_ms() - msi_core_rx_last_data_ms(&d->rx) > watchdog_ms) {
            d->stalls.fetch_add(1);
            // With a limit of 5, five restarts may go by without data and the sixth expiry fails
            // the stream. A limit of 0 fails it at the first stall.
            if (d->restart_count >= d->restart_limit) {
                // The streaming flag stays set, so msi_start_rx is refused until msi_stop_rx has
                // cleaned up.
                d->state.store(MSI_STATE_FAILED);
                raise_event(d, MSI_EVENT_FAILED);
                break;
            }
            if (!restart_stream(d)) {
                break;
            }
        }
    }
    msi_core_rx_set_accept(&d->rx, 0);
    drain(d);
}

}  // namespace

// The caller holds the mutex. The register values for the clock are worked out before anything is
// written, so a rate that cannot be made leaves the hardware as it was.
int hardware_start(msi_device* d) {
    msi_adc_regs_t adc{};
    int err = msi_core_adc_regs(d->rate_sps, d->format, &adc, reference_hz(d));
    if (err != MSI_OK) {
        return err;
    }
    // Bridge set-up before the clock words: front-end path, interface and output settings.
    const uint32_t setup[][2] = {
        {8, 0x6080},
        {5, 0x0C  },
        {0, 0x200 },
        {2, 0x4801},
        {8, 0xF380}
    };
    for (const auto& w : setup) {
        if ((err = write_reg(d, static_cast<uint8_t>(w[0]), w[1])) != MSI_OK) {
            return err;
        }
    }
    if ((err = write_reg(d, 7, adc.reg7)) != MSI_OK || (err = write_reg(d, 4, adc.reg4)) != MSI_OK
        || (err = write_reg(d, 3, adc.reg3)) != MSI_OK) {
        return err;
    }
    d->actual_rate_sps = adc.actual_rate;
    // Comes after the set-up and clock words so that it can override them, and before the tuner,
    // whose own writes to registers 8 and 9 then have the last word.
    if ((err = write_extra_regs(d)) != MSI_OK) {
        return err;
    }
    if ((err = apply_tuner(d)) != MSI_OK) {
        return err;
    }
    // The streaming setting is chosen last, when all registers are in place.
    int rc = libusb_set_interface_alt_setting(d->usb, 0, stream_alt(d));
    return rc == LIBUSB_SUCCESS ? MSI_OK : map_usb(d, rc);
}

// A best effort: request results are ignored, so one failure does not keep the later steps from
// being tried.
void hardware_stop(msi_device* d) {
    if (d->disconnected.load()) {
        return;
    }
    // Lets the bridge finish the packet under way before it is told to stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    vendor_request(d, kRequestStop, 0, 0);
    write_reg(d, 3, 0x010000);
    write_reg(d, 9, 0);
    // The tuner has been shut down, so the remembered words no longer hold and the next
    // apply_tuner must send them all.
    d->tuner_programmed = false;
    if (!d->disconnected.load()) {
        libusb_set_interface_alt_setting(d->usb, 0, 0);
    }
}

}  // namespace msi_driver

using namespace msi_driver;

extern "C" {

int msi_start_rx(msi_device_t* dev, msi_rx_callback_t cb, void* user) {
    if (!dev) {
        return MSI_ERR_RANGE;
    }
    std::unique_lock lock(dev->mutex);
    if (dev->state.load() == MSI_STATE_DISCONNECTED || dev->disconnected.load()) {
        return MSI_ERR_DISCONNECTED;
    }
    if (dev->streaming) {
        return MSI_ERR_STREAMING;
    }
    int err = hardware_start(dev);
    if (err != MSI_OK) {
        return err;
    }
    if ((err = allocate_transfers(dev)) != MSI_OK) {
        hardware_stop(dev);
        return err;
    }
    // Filled in before transfers are submitted and the thread exists, so no completion can see
    // half-set fields.
    dev->rx.callback = cb;
    dev->rx.user = user;
    dev->rx.format = dev->format;
    dev->rx.rate_sps = dev->actual_rate_sps;
    dev->rx.nominal_rate_sps = dev->rate_sps;
    dev->rx.debug_level = dev->debug;
    dev->restart_count = 0;
    dev->usb_errors.store(0);
    dev->stalls.store(0);
    dev->restarts.store(0);
    dev->retunes.store(0);
    msi_core_rx_clear_stats(&dev->rx);
    msi_core_rx_restart(&dev->rx);
    msi_core_rx_set_last_data_ms(&dev->rx, msi_core_monotonic_ms());
    dev->stop.store(0);
    msi_core_rx_set_accept(&dev->rx, 0);
    dev->outstanding.store(0);
    // Some transfers failing to submit is tolerated; only none at all ends the start.
    if (submit_all(dev) == 0) {
        // No USB thread is running yet, so the transfers are taken back on this one.
        drain(dev);
        free_transfers(dev);
        hardware_stop(dev);
        return dev->disconnected.load() ? MSI_ERR_DISCONNECTED : MSI_ERR_USB;
    }
    // Set before the thread starts, since measure_levels runs the AGC only in this state.
    dev->state.store(MSI_STATE_STREAMING);
    try {
        dev->thread = std::thread(usb_thread, dev);
    } catch (const std::system_error&) {
        drain(dev);
        free_transfers(dev);
        hardware_stop(dev);
        dev->state.store(MSI_STATE_IDLE);
        return MSI_ERR_THREAD;
    }
    dev->streaming = true;
    // Opened before the start command, so the first blocks are not refused.
    msi_core_rx_set_accept(&dev->rx, 1);
    err = vendor_request(dev, kRequestStart, 0, 0);
    if (err != MSI_OK) {
        // msi_stop_rx takes the mutex itself and joins a thread that may be waiting for it.
        lock.unlock();
        msi_stop_rx(dev);
        return err;
    }
    return MSI_OK;
}

int msi_stop_rx(msi_device_t* dev) {
    if (!dev) {
        return MSI_ERR_RANGE;
    }
    if (dev->streaming) {
        dev->stop.store(1);
        // Joined without the mutex, which the thread may need for an event, an AGC step or a
        // restart before it can end.
        dev->thread.join();
        dev->streaming = false;
        std::lock_guard lock(dev->mutex);
        free_transfers(dev);
        hardware_stop(dev);
        // A lost receiver keeps its state, so a later start is refused. Without a running stream
        // the whole block is skipped and the call succeeds.
        dev->state.store(dev->disconnected.load() ? MSI_STATE_DISCONNECTED : MSI_STATE_IDLE);
    }
    return MSI_OK;
}

int msi_get_state(msi_device_t* dev) {
    return dev ? dev->state.load() : 0;
}

void msi_get_stats(msi_device_t* dev, msi_stats_t* out) {
    if (!dev || !out) {
        return;
    }
    msi_core_rx_stats(&dev->rx, out);
    out->usb_errors = dev->usb_errors.load();
    out->stalls = dev->stalls.load();
    out->restarts = dev->restarts.load();
}

void msi_set_event_callback(msi_device_t* dev, msi_event_callback_t cb, void* user) {
    if (!dev) {
        return;
    }
    // raise_event copies the pair under the same mutex, so a callback is never called with
    // another's user pointer. A null callback turns events off.
    std::lock_guard lock(dev->mutex);
    dev->event_cb = cb;
    dev->event_user = user;
}

int msi_set_watchdog(msi_device_t* dev, uint32_t timeout_ms, uint32_t restart_limit) {
    // 0 is let through as the off switch. Values from 1 to 99 ms lie below the loop's 100 ms wait
    // and are refused.
    if (!dev || (timeout_ms >= 1 && timeout_ms <= 99)) {
        return MSI_ERR_RANGE;
    }
    std::lock_guard lock(dev->mutex);
    dev->watchdog_ms.store(timeout_ms);
    dev->restart_limit.store(restart_limit);
    return MSI_OK;
}

}  // extern "C"
