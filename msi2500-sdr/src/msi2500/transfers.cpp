// SPDX-License-Identifier: MIT
// The USB transfers of a stream: allocation for the transfer mode and alternate setting,
// submission, the completion handler that feeds the delivery path, and the drain.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>

#include "device.h"

namespace msi_driver {

namespace {

constexpr unsigned kTransferTimeoutMs = 1000;
constexpr int kBulkTransferBytes = 16'384;
constexpr size_t kBulkSampleBufferBytes = 34'816;
constexpr uint64_t kDrainLimitMs = 2000;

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

}  // namespace

static void LIBUSB_CALL on_transfer(libusb_transfer* t);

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

static void LIBUSB_CALL on_transfer(libusb_transfer* t) {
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
static int iso_packet_size(msi_device* d, int alt) {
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

static msi_transfer_slot* new_slot(msi_device* d) {
    auto* slot = new (std::nothrow) msi_transfer_slot;
    if (slot) {
        slot->dev = d;
    }
    return slot;
}

static void delete_slot(msi_transfer_slot* slot) {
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
    // A short queue while the settle hold is on: each hold waits for what the queue can carry.
    const int transfers =
        d->hold.load() ? std::min(d->num_transfers, kHoldTransfers) : d->num_transfers;
    try {
        d->sample_buffer.assign(pairs * 2, 0);
        d->slots.reserve(static_cast<size_t>(transfers));
    } catch (const std::bad_alloc&) {
        return MSI_ERR_NO_MEM;
    }
    for (int k = 0; k < transfers; ++k) {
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
