// SPDX-License-Identifier: MIT
// Listing receivers, opening and closing one, and the two kinds of control request.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device.h"

namespace msi_driver {

// Finds, opens and closes receivers, and carries the register writes and vendor commands the rest
// of the driver sends. An open walks the bus list, picks a receiver by index or port path, claims
// interface 0 and probes it with a register write; a failed probe leads to a reset, then to one
// more complete attempt. Control requests pass libusb failures through one mapping, which also
// sets the disconnected flag that closing and streaming test before they touch the hardware.
// Closing ends the stream first, then frees the handle, parked transfers and context in that
// order.
int map_usb(msi_device* d, int rc) {
    switch (rc) {
        case LIBUSB_SUCCESS:
            return MSI_OK;
        case LIBUSB_ERROR_NOT_SUPPORTED:
            return MSI_ERR_UNSUPPORTED;
        case LIBUSB_ERROR_NO_MEM:
            return MSI_ERR_NO_MEM;
        case LIBUSB_ERROR_BUSY:
        case LIBUSB_ERROR_ACCESS:
            return MSI_ERR_ACCESS;
        case LIBUSB_ERROR_NOT_FOUND:
            return MSI_ERR_NOT_FOUND;
        case LIBUSB_ERROR_NO_DEVICE:
            // A null device is accepted for callers that have none. Otherwise the flag tells
            // hardware_stop and msi_close to send nothing more.
            if (d) {
                d->disconnected.store(1);
            }
            return MSI_ERR_DISCONNECTED;
        default:
            // Transfer calls return byte counts, so a positive result is success. Negative codes
            // not listed above, such as a timeout, become the general USB error.
            return rc >= 0 ? MSI_OK : MSI_ERR_USB;
    }
}

// Sends a command without a data stage: the request, value and index fields carry everything.
// Blocks for at most kControlTimeoutMs.
int vendor_request(msi_device* d, uint8_t request, uint16_t value, uint16_t index) {
    int rc = libusb_control_transfer(d->usb, kVendorOut, request, value, index, nullptr, 0,
                                     kControlTimeoutMs);
    return rc < 0 ? map_usb(d, rc) : MSI_OK;
}

// The register number travels in the low byte of wValue, the 24-bit value in the high byte of
// wValue (bits 0-7) and in wIndex (bits 8-23).
int write_reg(msi_device* d, uint8_t reg, uint32_t value) {
    // Register 9 with value 0x3FFFF6 gives wValue 0xF609 and wIndex 0x3FFF. Bits 24 to 31 of the
    // value are lost, so callers keep to 24 bits.
    uint16_t w_value = static_cast<uint16_t>(reg | ((value << 8) & 0xFFFF));
    uint16_t w_index = static_cast<uint16_t>((value >> 8) & 0xFFFF);
    int rc = libusb_control_transfer(d->usb, kVendorOut, kRequestWriteReg, w_value, w_index,
                                     nullptr, 0, kControlTimeoutMs);
    if (rc < 0) {
        msi_log(d->debug, 1, "write reg %02x=%06x failed: %s", reg, value, libusb_error_name(rc));
        return map_usb(d, rc);
    }
    return MSI_OK;
}

// Works without opening the device. The path names the physical port: bus 1, port 2, then port 3
// of a hub gives "1-2.3". The ids are filled in as constants, so only devices already matched as
// receivers may be passed.
void describe(libusb_device* dev, msi_device_info_t* out) {
    std::memset(out, 0, sizeof(*out));
    out->bus = libusb_get_bus_number(dev);
    out->address = libusb_get_device_address(dev);
    out->vid = kVendorId;
    out->pid = kProductId;
    uint8_t ports[8];
    // An error gives a negative count, so the loop below is skipped and the path stays the bare
    // bus number.
    int n = libusb_get_port_numbers(dev, ports, 8);
    int len = std::snprintf(out->path, sizeof(out->path), "%u", out->bus);
    for (int k = 0; k < n; ++k) {
        char part[8];
        int part_len = std::snprintf(part, sizeof(part), "%c%u", k == 0 ? '-' : '.', ports[k]);
        // The comparison keeps one byte for the terminating zero, which the copy below includes.
        if (len + part_len >= static_cast<int>(sizeof(out->path))) {
            break;  // a part that would not fit is left out whole
        }
        std::memcpy(out->path + len, part, static_cast<size_t>(part_len) + 1);
        len += part_len;
    }
}

}  // namespace msi_driver

using namespace msi_driver;

namespace {

// A device whose descriptor cannot be read counts as no receiver, so callers skip it instead of
// failing the whole listing.
bool is_receiver(libusb_device* dev) {
    libusb_device_descriptor desc{};
    return libusb_get_device_descriptor(dev, &desc) == LIBUSB_SUCCESS && desc.idVendor == kVendorId
           && desc.idProduct == kProductId;
}

// Decimal or hexadecimal environment value; `fallback` when unset or not a whole number.
long env_number(const char* name, int base, long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) {
        return fallback;
    }
    char* end = nullptr;
    // strtol reports overflow only through errno, and a value left from an earlier call would make
    // a good number look bad.
    errno = 0;
    long v = std::strtol(text, &end, base);
    // Text without digits leaves end at the start, and trailing characters as in "12x" leave it
    // before the terminator; both give the fallback.
    if (errno != 0 || end == text || *end != '\0') {
        return fallback;
    }
    return v;
}

// Runs once per open attempt. A number outside its range is replaced by the default, not clamped:
// MSI_NUM_XFERS=300 gives 128.
void read_environment(msi_device* d) {
    d->debug = msi_log_level_from_env();
    // -1 means no override, which apply_tuner tests for. Larger values than 24 bits would not fit
    // a register write.
    d->reg8_override = env_number("MSI_REG8", 16, -1);
    if (d->reg8_override < -1 || d->reg8_override > 0xFFFFFF) {
        d->reg8_override = -1;
    }
    long alt = env_number("MSI_ALT", 10, -1);
    d->alt_override = alt >= 0 && alt <= 255 ? static_cast<int>(alt) : -1;
    // Keeps the environment's own pointer, null when unset. write_extra_regs parses the text again
    // at each hardware_start.
    d->extra_regs = std::getenv("MSI_EXTRA_REGS");
    long packets = env_number("MSI_ISO_PACKETS", 10, 16);
    d->iso_packets = packets >= 1 && packets <= 512 ? static_cast<int>(packets) : 16;
    long transfers = env_number("MSI_NUM_XFERS", 10, 128);
    d->num_transfers = transfers >= 2 && transfers <= 256 ? static_cast<int>(transfers) : 128;
    d->realtime = env_number("MSI_RT", 10, 1) != 0 ? 1 : 0;
}

// Sends nothing to the receiver; the values reach it in hardware_start. Rate and frequency come
// first because the format, the gain split and recompute are derived from them.
void set_defaults(msi_device* d) {
    d->rate_sps = 2'048'000;
    d->format_request = 0;
    // The request and the resolved format are kept apart, so msi_set_sample_rate can resolve the
    // same request again for another rate.
    d->format = msi_core_resolve_format(0, d->rate_sps);
    d->freq_hz = 100'000'000;
    d->bw_request_hz = 0;
    d->gain_request_db = 50;
    msi_core_gain_split(50, msi_core_band_for(d->freq_hz), &d->lna, &d->mixer, &d->if_reduction_db);
    d->ppm = 0.0;
    d->transfer_mode = 0;
    d->watchdog_ms.store(1000);
    d->restart_limit.store(5);
    d->agc.store(0);
    d->agc_target_dbfs = -30.0;
    d->rms_dbfs.store(-120.0f);
    d->peak_dbfs.store(-120.0f);
    d->hold.store(0);
    d->state.store(MSI_STATE_IDLE);
    recompute(d);
}

// Frees everything a (partial) open made.
void destroy(msi_device* d) {
    // The handle must go before the context it belongs to. The interface is not released here;
    // callers that claimed it do that first.
    if (d->usb) {
        libusb_close(d->usb);
    }
    if (d->ctx) {
        libusb_exit(d->ctx);
    }
    delete d;
}

// Releases, resets and re-claims a receiver that ignored its first register write, then probes
// it again.
int recover_by_reset(msi_device* d) {
    msi_log(d->debug, 1, "control endpoint not responding, resetting device");
    libusb_release_interface(d->usb, 0);
    // LIBUSB_ERROR_NOT_FOUND here means that the device has re-enumerated and this handle is no
    // longer valid, so only a fresh open can reach it.
    int rc = libusb_reset_device(d->usb);
    if (rc == LIBUSB_SUCCESS) {
        rc = libusb_claim_interface(d->usb, 0);
    }
    if (rc == LIBUSB_SUCCESS) {
        rc = libusb_set_interface_alt_setting(d->usb, 0, 0);
    }
    if (rc != LIBUSB_SUCCESS) {
        return map_usb(d, rc);
    }
    int err = write_reg(d, 3, 0x010000);
    if (err == MSI_OK) {
        msi_log(d->debug, 1, "device recovered after reset");
    }
    return err;
}

// One complete open attempt. *retry is set when the receiver failed its probe, so a second
// attempt may follow.
int open_once(msi_device_t** out, int index, const char* path, bool* retry) {
    *retry = false;
    auto* d = new (std::nothrow) msi_device;
    if (!d) {
        return MSI_ERR_NO_MEM;
    }
    msi_core_rx_init(&d->rx);
    if (libusb_init(&d->ctx) != LIBUSB_SUCCESS) {
        // Keeps destroy from closing a context that was never made.
        d->ctx = nullptr;
        destroy(d);
        return MSI_ERR_USB;
    }
    libusb_device** list = nullptr;
    ssize_t count = libusb_get_device_list(d->ctx, &list);
    if (count < 0) {
        destroy(d);
        return MSI_ERR_USB;
    }
    libusb_device* chosen = nullptr;
    int seen = 0;
    for (ssize_t k = 0; k < count && !chosen; ++k) {
        if (!is_receiver(list[k])) {
            continue;
        }
        msi_device_info_t info{};
        describe(list[k], &info);
        // The index counts receivers, not USB devices: in hub, receiver, keyboard, receiver, index
        // 1 picks the last. With a path the index is ignored.
        if (path ? std::strcmp(info.path, path) == 0 : seen == index) {
            chosen = list[k];
            d->info = info;
        }
        ++seen;
    }
    // Must come before the list is freed, since freeing drops the list's reference to each device;
    // an opened handle holds its own.
    int rc = chosen ? libusb_open(chosen, &d->usb) : LIBUSB_ERROR_NOT_FOUND;
    libusb_free_device_list(list, 1);
    if (!chosen) {
        destroy(d);
        return MSI_ERR_NOT_FOUND;
    }
    if (rc != LIBUSB_SUCCESS) {
        d->usb = nullptr;
        // The mapping may write to the device record, so it has to run before destroy.
        int err = map_usb(d, rc);
        destroy(d);
        return err;
    }
    // Must precede the claim, which then detaches a kernel driver that holds the interface. The
    // result is ignored, as not every platform supports this.
    libusb_set_auto_detach_kernel_driver(d->usb, 1);
    rc = libusb_claim_interface(d->usb, 0);
    if (rc == LIBUSB_SUCCESS) {
        // Setting 0 is the idle one. hardware_start moves to the streaming setting and
        // hardware_stop comes back here.
        rc = libusb_set_interface_alt_setting(d->usb, 0, 0);
        if (rc != LIBUSB_SUCCESS) {
            libusb_release_interface(d->usb, 0);
        }
    }
    if (rc != LIBUSB_SUCCESS) {
        int err = map_usb(d, rc);
        destroy(d);
        return err;
    }
    // Comes before the first register write so that a failing probe is already logged at the
    // chosen level.
    read_environment(d);
    int err = write_reg(d, 3, 0x010000);
    if (err != MSI_OK) {
        err = recover_by_reset(d);
        if (err != MSI_OK) {
            libusb_release_interface(d->usb, 0);
            destroy(d);
            *retry = true;
            return err;
        }
    }
    err = write_reg(d, 9, 0);
    if (err != MSI_OK) {
        libusb_release_interface(d->usb, 0);
        destroy(d);
        return err;
    }
    set_defaults(d);
    *out = d;
    return MSI_OK;
}

int open_with_retry(msi_device_t** out, int index, const char* path) {
    if (!out) {
        return MSI_ERR_RANGE;
    }
    *out = nullptr;
    bool retry = false;
    int err = open_once(out, index, path, &retry);
    // Only a failed probe is tried again. A missing receiver or refused access is returned at
    // once.
    if (err == MSI_OK || !retry) {
        return err;
    }
    // A receiver that does not answer even after a reset often does after re-enumeration.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    err = open_once(out, index, path, &retry);
    // A second failed probe is reported as MSI_ERR_USB, whatever code the attempt itself gave.
    return err == MSI_OK || !retry ? err : MSI_ERR_USB;
}

}  // namespace

extern "C" {

// Returns how many receivers there are, not how many records were filled: with three attached and
// a capacity of 2, two records are written and 3 is returned. A null array just counts. It uses a
// context of its own, so no open device is needed.
int msi_list_devices(msi_device_info_t* out, int capacity) {
    libusb_context* ctx = nullptr;
    if (libusb_init(&ctx) != LIBUSB_SUCCESS) {
        return MSI_ERR_USB;
    }
    libusb_device** list = nullptr;
    ssize_t count = libusb_get_device_list(ctx, &list);
    if (count < 0) {
        libusb_exit(ctx);
        return MSI_ERR_USB;
    }
    int found = 0;
    for (ssize_t k = 0; k < count; ++k) {
        if (!is_receiver(list[k])) {
            continue;
        }
        if (out && found < capacity) {
            describe(list[k], &out[found]);
        }
        ++found;
    }
    libusb_free_device_list(list, 1);
    libusb_exit(ctx);
    return found;
}

// A failed listing reads as no receivers.
int msi_device_count(void) {
    int n = msi_list_devices(nullptr, 0);
    return n < 0 ? 0 : n;
}

int msi_open(msi_device_t** out, int index) {
    // A null out passes on to open_with_retry, which answers it with the range error.
    if (out && index < 0) {
        *out = nullptr;
        return MSI_ERR_NOT_FOUND;
    }
    return open_with_retry(out, index, nullptr);
}

int msi_open_path(msi_device_t** out, const char* path) {
    if (out && !path) {
        *out = nullptr;
    }
    if (!path) {
        return MSI_ERR_RANGE;
    }
    // The index is not looked at when a path is given.
    return open_with_retry(out, -1, path);
}

int msi_get_device_info(msi_device_t* dev, msi_device_info_t* out) {
    if (!dev || !out) {
        return MSI_ERR_RANGE;
    }
    *out = dev->info;
    return MSI_OK;
}

// Joins the USB thread through msi_stop_rx, so it must not be called from a callback running on
// that thread.
void msi_close(msi_device_t* dev) {
    if (!dev) {
        return;
    }
    msi_stop_rx(dev);
    if (!dev->disconnected.load()) {
        std::lock_guard lock(dev->mutex);
        write_reg(dev, 9, 0);
        // Tested again because the write above may itself have found the receiver gone.
        if (!dev->disconnected.load()) {
            libusb_release_interface(dev->usb, 0);
        }
    }
    // libusb forgets transfers still in flight when the handle closes, so parked ones can be
    // freed after that and never before.
    libusb_close(dev->usb);
    dev->usb = nullptr;
    for (msi_transfer_slot* slot : dev->parked) {
        libusb_free_transfer(slot->transfer);
        std::free(slot->buffer);
        delete slot;  // NOLINT: plain record, see stream.cpp
    }
    dev->parked.clear();
    libusb_exit(dev->ctx);
    dev->ctx = nullptr;
    delete dev;
}

}  // extern "C"
