// SPDX-License-Identifier: MIT
// The open-receiver handle and the helpers shared by the driver's files. Internal.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include <libusb.h>

#include "msi2500.h"
#include "msi_core.h"
#include "msi_log.h"

// One USB transfer and its buffer. Heap records: a transfer left in flight after a drain that
// timed out keeps its record (and buffer) until libusb can no longer complete it.
struct msi_transfer_slot {
    msi_device_t* dev = nullptr;
    libusb_transfer* transfer = nullptr;
    uint8_t* buffer = nullptr;
    bool in_flight = false;    // submitted and not yet completed for good; USB thread
    std::atomic<int> done{0};  // a parked transfer completed after all
};

struct msi_device {
    // USB
    libusb_context* ctx = nullptr;
    libusb_device_handle* usb = nullptr;
    msi_device_info_t info{};

    // Guards the settings and every register write.
    std::mutex mutex;

    // Settings
    uint32_t rate_sps = 0;
    uint32_t format_request = 0;
    uint32_t format = 0;
    uint64_t freq_hz = 0;
    uint32_t bw_request_hz = 0;
    uint32_t bw_hz = 0;
    int lna = 0;
    int mixer = 0;
    int if_reduction_db = 0;
    int gain_request_db = 0;  // -1 after the reductions were set directly
    double ppm = 0.0;
    uint32_t transfer_mode = 0;  // 0 isochronous, 1 bulk
    double actual_rate_sps = 0.0;
    double actual_freq_hz = 0.0;
    int64_t reg8_override = -1;
    int alt_override = -1;
    const char* extra_regs = nullptr;  // borrowed from the environment
    int debug = 0;

    // Stream control
    std::thread thread;
    bool streaming = false;
    std::atomic<int> state{MSI_STATE_IDLE};
    std::atomic<int> stop{0};
    std::atomic<int> cancel{0};
    std::atomic<int> disconnected{0};
    std::atomic<int> outstanding{0};

    // Transfers
    std::vector<msi_transfer_slot*> slots;
    std::vector<msi_transfer_slot*> parked;  // left in flight by a drain that timed out
    int transfer_bytes = 0;
    int iso_packet_bytes = 0;
    std::vector<int16_t> sample_buffer;

    // Block reassembly, tracking, I/Q correction, levels and the retune hold's clock.
    msi_core_rx_t rx{};

    // Stream supervision
    uint32_t restart_count = 0;
    std::atomic<uint32_t> watchdog_ms{1000};
    std::atomic<uint32_t> restart_limit{5};
    uint64_t last_level_ms = 0;
    std::atomic<float> rms_dbfs{-120.0f};
    std::atomic<float> peak_dbfs{-120.0f};
    std::atomic<int> agc{0};
    double agc_target_dbfs = -30.0;

    // Transfer set-up from the environment
    int iso_packets = 16;
    int num_transfers = 128;
    int realtime = 1;

    // Retune hold
    std::atomic<int> hold{0};
    uint32_t settle_us = 0;
    std::atomic<uint64_t> retunes{0};

    // Tuner cache
    bool tuner_programmed = false;
    uint32_t last_reg8 = 0;
    uint32_t last_word0 = 0;
    const msi_band_t* last_band = nullptr;

    // Event callback
    msi_event_callback_t event_cb = nullptr;
    void* event_user = nullptr;

    // Statistics kept by the driver (the block counters live in rx)
    std::atomic<uint64_t> usb_errors{0};
    std::atomic<uint64_t> stalls{0};
    std::atomic<uint64_t> restarts{0};
};

namespace msi_driver {

constexpr unsigned kControlTimeoutMs = 1000;
constexpr uint8_t kVendorOut = 0x40;  // host to device, vendor request, to the device
constexpr uint8_t kRequestWriteReg = 0x41;
constexpr uint8_t kRequestStart = 0x43;
constexpr uint8_t kRequestStop = 0x45;
constexpr uint16_t kVendorId = 0x1DF7;
constexpr uint16_t kProductId = 0x2500;

// While the settle hold is on, a stream keeps only this many transfers in flight, about 12 ms of
// isochronous microframes at the default 16 packets: a hold cannot end before everything the
// transfers and the bridge could still carry from before its retune has come, so the queue's
// length is added to every retune (about 256 ms with the usual 128 transfers). The queue must
// still outlast the USB thread's lateness, or the bridge loses samples.
constexpr int kHoldTransfers = 6;
// Blocks the bridge buffers while no transfer takes them (it drops older ones beyond that).
constexpr uint64_t kBridgeBufferBlocks = 64;

// libusb result -> library code; a vanished device also sets the handle's disconnected flag.
int map_usb(msi_device* d, int rc);
// Vendor request without data stage; 0 or a library code.
int vendor_request(msi_device* d, uint8_t request, uint16_t value, uint16_t index);
// Bridge register write (through register 9 also a tuner word); logs a failure at level 1.
int write_reg(msi_device* d, uint8_t reg, uint32_t value);
// Fills a record from libusb (bus, address, port chain path).
void describe(libusb_device* dev, msi_device_info_t* out);

// Settings side, device mutex held.
double reference_hz(const msi_device* d);
void recompute(msi_device* d);
int apply_tuner(msi_device* d);
int write_gain(msi_device* d);
// Streaming side.
int hardware_start(msi_device* d);  // mutex held
void hardware_stop(msi_device* d);  // mutex held
bool streaming_state(const msi_device* d);
// Transfers (transfers.cpp).
int stream_alt(const msi_device* d);    // alternate setting of interface 0 for the stream
int allocate_transfers(msi_device* d);  // mutex held, USB thread not running
int submit_all(msi_device* d);          // returns the number in flight afterwards
void drain(msi_device* d);              // on the thread that handles the events
void free_transfers(msi_device* d);     // mutex held, USB thread not running

}  // namespace msi_driver
