// SPDX-License-Identifier: MIT
// Streaming: bridge start and stop, the USB transfers, and the USB thread that handles their
// completions, measures levels, runs the AGC and restarts a stalled stream.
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

constexpr unsigned kTransferTimeoutMs = 1000;
constexpr int kBulkTransferBytes = 16'384;
constexpr size_t kBulkSampleBufferBytes = 34'816;
constexpr uint64_t kLevelPeriodMs = 250;
constexpr uint64_t kDrainLimitMs = 2000;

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

void LIBUSB_CALL on_transfer(libusb_transfer* t);

// A transfer left in flight by a drain that timed out: if libusb ever completes it, it only
// notes that, so the record can be freed at the next stop or close.
void LIBUSB_CALL on_parked_transfer(libusb_transfer* t) {
    static_cast<msi_transfer_slot*>(t->user_data)->done.store(1);
}

int submit(msi_device* d, msi_transfer_slot* slot) {
    int rc = libusb_submit_transfer(slot->transfer);
    if (rc == LIBUSB_SUCCESS) {
        slot->in_flight = true;
        return MSI_OK;
    }
    return map_usb(d, rc);
}

// Submits every transfer in order; returns the number in flight afterwards.
int submit_all(msi_device* d) {
    d->cancel.store(0);
    for (msi_transfer_slot* slot : d->slots) {
        if (submit(d, slot) == MSI_OK) {
            d->outstanding.fetch_add(1);
        } else if (d->disconnected.load()) {
            break;
        }
    }
    return d->outstanding.load();
}

// Cancels every transfer in flight and handles events until all have come back or 2 s passed.
void drain(msi_device* d) {
    d->cancel.store(1);
    for (msi_transfer_slot* slot : d->slots) {
        if (slot->in_flight) {
            libusb_cancel_transfer(slot->transfer);
        }
    }
    auto start = std::chrono::steady_clock::now();
    while (d->outstanding.load() > 0) {
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(kDrainLimitMs)) {
            msi_log(d->debug, 1, "drain timed out with %d transfers outstanding",
                    d->outstanding.load());
            return;
        }
        timeval tv{0, 50'000};
        libusb_handle_events_timeout_completed(d->ctx, &tv, nullptr);
    }
}

void LIBUSB_CALL on_transfer(libusb_transfer* t) {
    auto* slot = static_cast<msi_transfer_slot*>(t->user_data);
    msi_device* d = slot->dev;
    d->rx.clock.completion_ns = msi_core_monotonic_ns();
    if (t->status == LIBUSB_TRANSFER_NO_DEVICE) {
        d->disconnected.store(1);
        slot->in_flight = false;
        d->outstanding.fetch_sub(1);
        return;
    }
    if (t->status == LIBUSB_TRANSFER_CANCELLED) {
        slot->in_flight = false;
        d->outstanding.fetch_sub(1);
        return;
    }
    if (t->status != LIBUSB_TRANSFER_COMPLETED) {
        uint64_t errors = d->usb_errors.fetch_add(1) + 1;
        if (errors <= 20) {
            msi_log(d->debug, 1, "transfer status %d, actual %d", t->status, t->actual_length);
        }
    } else if (t->type == LIBUSB_TRANSFER_TYPE_ISOCHRONOUS) {
        for (int k = 0; k < t->num_iso_packets; ++k) {
            const libusb_iso_packet_descriptor& p = t->iso_packet_desc[k];
            if (p.status != LIBUSB_TRANSFER_COMPLETED) {
                uint64_t errors = d->usb_errors.fetch_add(1) + 1;
                if (errors <= 20) {
                    msi_log(d->debug, 1, "iso packet %d/%d status %d (%s), actual %u", k,
                            t->num_iso_packets, p.status,
                            libusb_error_name(static_cast<int>(p.status)), p.actual_length);
                }
            } else if (p.actual_length > 0) {
                msi_core_rx_deliver(&d->rx,
                                    t->buffer + static_cast<size_t>(k) * d->iso_packet_bytes,
                                    p.actual_length);
            }
        }
    } else if (t->actual_length > 0) {
        msi_core_rx_deliver(&d->rx, t->buffer, static_cast<size_t>(t->actual_length));
    }
    if (d->cancel.load() || d->stop.load() || d->disconnected.load()) {
        slot->in_flight = false;
        d->outstanding.fetch_sub(1);
        return;
    }
    slot->in_flight = false;
    if (submit(d, slot) != MSI_OK) {
        d->usb_errors.fetch_add(1);
        d->outstanding.fetch_sub(1);
    }
}

// The alternate setting of interface 0 the stream uses.
int stream_alt(const msi_device* d) {
    if (d->alt_override >= 0) {
        return d->alt_override;
    }
    return d->transfer_mode == 1 ? 3 : 1;
}

// Packet size of isochronous endpoint 0x81 in the alternate setting in use: bits 0-10 of
// wMaxPacketSize times one plus the extra transactions per microframe in bits 11-12.
int iso_packet_size(msi_device* d, int alt) {
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(libusb_get_device(d->usb), &config) != LIBUSB_SUCCESS) {
        return 0;
    }
    int size = 0;
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface& iface = config->interface[i];
        for (int a = 0; a < iface.num_altsetting; ++a) {
            const libusb_interface_descriptor& s = iface.altsetting[a];
            if (s.bInterfaceNumber != 0 || s.bAlternateSetting != alt) {
                continue;
            }
            for (int e = 0; e < s.bNumEndpoints; ++e) {
                if (s.endpoint[e].bEndpointAddress == 0x81) {
                    uint16_t w = s.endpoint[e].wMaxPacketSize;
                    size = (w & 0x7FF) * (1 + ((w >> 11) & 3));
                }
            }
        }
    }
    libusb_free_config_descriptor(config);
    return size;
}

msi_transfer_slot* new_slot(msi_device* d) {
    auto* slot = new (std::nothrow) msi_transfer_slot;
    if (slot) {
        slot->dev = d;
    }
    return slot;
}

void delete_slot(msi_transfer_slot* slot) {
    if (slot->transfer) {
        libusb_free_transfer(slot->transfer);
    }
    std::free(slot->buffer);
    delete slot;
}

int allocate_transfers(msi_device* d) {
    bool bulk = d->transfer_mode == 1;
    int packets = 0;
    size_t sample_bytes = 0;
    if (bulk) {
        d->transfer_bytes = kBulkTransferBytes;
        sample_bytes = kBulkSampleBufferBytes;
    } else {
        d->iso_packet_bytes = iso_packet_size(d, stream_alt(d));
        if (d->iso_packet_bytes <= 0) {
            return MSI_ERR_USB;
        }
        packets = d->iso_packets;
        d->transfer_bytes = d->iso_packet_bytes * packets;
        sample_bytes = 2 * static_cast<size_t>(d->transfer_bytes) + 2048;
    }
    size_t pairs = std::max(
        sample_bytes / 4, msi_core_rx_buffer_pairs(bulk ? d->transfer_bytes : d->iso_packet_bytes));
    try {
        d->sample_buffer.assign(pairs * 2, 0);
        d->slots.reserve(static_cast<size_t>(d->num_transfers));
    } catch (const std::bad_alloc&) {
        return MSI_ERR_NO_MEM;
    }
    for (int k = 0; k < d->num_transfers; ++k) {
        msi_transfer_slot* slot = new_slot(d);
        if (slot) {
            d->slots.push_back(slot);
            slot->buffer =
                static_cast<uint8_t*>(std::malloc(static_cast<size_t>(d->transfer_bytes)));
            slot->transfer = libusb_alloc_transfer(packets);
        }
        if (!slot || !slot->buffer || !slot->transfer) {
            free_transfers(d);
            return MSI_ERR_NO_MEM;
        }
        if (bulk) {
            libusb_fill_bulk_transfer(slot->transfer, d->usb, 0x81, slot->buffer, d->transfer_bytes,
                                      on_transfer, slot, kTransferTimeoutMs);
        } else {
            libusb_fill_iso_transfer(slot->transfer, d->usb, 0x81, slot->buffer, d->transfer_bytes,
                                     packets, on_transfer, slot, kTransferTimeoutMs);
            libusb_set_iso_packet_lengths(slot->transfer,
                                          static_cast<unsigned>(d->iso_packet_bytes));
        }
    }
    d->rx.buffer = d->sample_buffer.data();
    d->rx.buffer_pairs = pairs;
    return MSI_OK;
}

// Writes MSI_EXTRA_REGS: "reg:val,reg:val" in hexadecimal; a pair that does not read as two
// numbers is skipped; the list ends at the first missing comma or an empty element.
int write_extra_regs(msi_device* d) {
    const char* p = d->extra_regs;
    while (p && *p) {
        unsigned reg = 0;
        unsigned value = 0;
        if (std::sscanf(p, "%x:%x", &reg, &value) == 2) {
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
    if (!msi_core_levels_measure(&sums, &rms, &peak)) {
        return;
    }
    d->rms_dbfs.store(rms);
    d->peak_dbfs.store(peak);
    d->last_level_ms = now;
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
    int current = msi_core_gain_total(band, d->lna, d->mixer, d->if_reduction_db);
    int wanted = msi_core_agc_step(current, rms, peak, static_cast<float>(d->agc_target_dbfs));
    int lna = 0, mixer = 0, if_red = 0;
    msi_core_gain_split(wanted, band, &lna, &mixer, &if_red);
    if (msi_core_gain_total(band, lna, mixer, if_red) != current) {
        d->gain_request_db = wanted;
        write_gain(d);
        msi_log(d->debug, 1, "agc: rms %.1f peak %.1f dBFS -> gain %d dB", static_cast<double>(rms),
                static_cast<double>(peak), wanted);
    }
}

void end_disconnected(msi_device* d) {
    d->state.store(MSI_STATE_DISCONNECTED);
    raise_event(d, MSI_EVENT_DISCONNECTED);
}

// Returns false when the thread is to end (the receiver vanished).
bool restart_stream(msi_device* d) {
    d->restart_count += 1;
    d->state.store(MSI_STATE_RESTARTING);
    raise_event(d, MSI_EVENT_STALL);
    msi_core_rx_set_accept(&d->rx, 0);
    drain(d);
    if (d->disconnected.load()) {
        msi_log(d->debug, 1, "restart %u/%u: %s", d->restart_count, d->restart_limit.load(),
                msi_strerror(MSI_ERR_DISCONNECTED));
        end_disconnected(d);
        return false;
    }
    int err = MSI_OK;
    {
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
        msi_core_rx_set_last_data_ms(&d->rx, msi_core_monotonic_ms());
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
    return true;
}

void usb_thread(msi_device* d) {
    set_thread_priority(d);
    d->last_level_ms = msi_core_monotonic_ms();
    while (!d->stop.load()) {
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
            d->restart_count = 0;
        }
        measure_levels(d);
        uint32_t watchdog_ms = d->watchdog_ms.load();
        if (watchdog_ms != 0
            && msi_core_monotonic_ms() - msi_core_rx_last_data_ms(&d->rx) > watchdog_ms) {
            d->stalls.fetch_add(1);
            if (d->restart_count >= d->restart_limit) {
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
    if ((err = write_extra_regs(d)) != MSI_OK) {
        return err;
    }
    if ((err = apply_tuner(d)) != MSI_OK) {
        return err;
    }
    int rc = libusb_set_interface_alt_setting(d->usb, 0, stream_alt(d));
    return rc == LIBUSB_SUCCESS ? MSI_OK : map_usb(d, rc);
}

void hardware_stop(msi_device* d) {
    if (d->disconnected.load()) {
        return;
    }
    // Lets the bridge finish the packet under way before it is told to stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    vendor_request(d, kRequestStop, 0, 0);
    write_reg(d, 3, 0x010000);
    write_reg(d, 9, 0);
    d->tuner_programmed = false;
    if (!d->disconnected.load()) {
        libusb_set_interface_alt_setting(d->usb, 0, 0);
    }
}

// Frees every transfer libusb has given back; a transfer still in flight (a drain that timed
// out) is parked instead: freeing or reusing it would let libusb write into freed memory.
void free_transfers(msi_device* d) {
    for (msi_transfer_slot* slot : d->slots) {
        if (slot->in_flight) {
            slot->transfer->callback = on_parked_transfer;
            d->parked.push_back(slot);
        } else {
            delete_slot(slot);
        }
    }
    d->slots.clear();
    for (auto it = d->parked.begin(); it != d->parked.end();) {
        if ((*it)->done.load()) {
            delete_slot(*it);
            it = d->parked.erase(it);
        } else {
            ++it;
        }
    }
    d->outstanding.store(0);
    d->sample_buffer.clear();
    d->sample_buffer.shrink_to_fit();
    d->rx.buffer = nullptr;
    d->rx.buffer_pairs = 0;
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
    if (submit_all(dev) == 0) {
        drain(dev);
        free_transfers(dev);
        hardware_stop(dev);
        return dev->disconnected.load() ? MSI_ERR_DISCONNECTED : MSI_ERR_USB;
    }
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
    msi_core_rx_set_accept(&dev->rx, 1);
    err = vendor_request(dev, kRequestStart, 0, 0);
    if (err != MSI_OK) {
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
        dev->thread.join();
        dev->streaming = false;
        std::lock_guard lock(dev->mutex);
        free_transfers(dev);
        hardware_stop(dev);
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
    std::lock_guard lock(dev->mutex);
    dev->event_cb = cb;
    dev->event_user = user;
}

int msi_set_watchdog(msi_device_t* dev, uint32_t timeout_ms, uint32_t restart_limit) {
    if (!dev || (timeout_ms >= 1 && timeout_ms <= 99)) {
        return MSI_ERR_RANGE;
    }
    std::lock_guard lock(dev->mutex);
    dev->watchdog_ms.store(timeout_ms);
    dev->restart_limit.store(restart_limit);
    return MSI_OK;
}

}  // extern "C"
