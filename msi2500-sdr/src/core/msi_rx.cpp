// SPDX-License-Identifier: MIT
// The delivery path of the USB thread: pieces of received data -> whole blocks -> sequence check
// and retune hold -> 16-bit I/Q -> correction, level sums, statistics -> receive callback.
#include <algorithm>
#include <atomic>
#include <cstring>

#include <time.h>

#include "msi_core.h"
#include "msi_log.h"

namespace {

// The shared fields of msi_core_rx_t are plain integers in the C record; every access from here
// goes through std::atomic_ref so they behave as atomics on every thread.
template <typename T>
std::atomic_ref<T> shared(const T& field) {
    return std::atomic_ref<T>(const_cast<T&>(field));
}

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8
           | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void disturb(msi_core_rx_t* rx, const char* why) {
    shared(rx->disturbances_).fetch_add(1, std::memory_order_seq_cst);
    msi_log(rx->debug_level, 3, "stream disturbed: %s", why);
}

// Takes one whole block: clock estimate and sequence log when asked for, sequence check and
// unpacking, then the retune hold. Returns the pairs it yields into out.
uint32_t takeBlock(msi_core_rx_t* rx, const uint8_t* block, int16_t* out) {
    const uint32_t counter = le32(block);
    const uint32_t pairs = msi_core_pairs_per_block(rx->format);
    const uint64_t deadline = shared(rx->deadline_ns_).load(std::memory_order_seq_cst);
    // Where this block starts in the stream: pairs of every block taken before it.
    const uint64_t at = rx->taken_pairs;
    rx->taken_pairs += pairs;
    // Every block feeds the clock estimate, not only those of a hold: an estimate begun at a
    // retune had only the late arrivals of that moment to go by and dated the blocks as late.
    const double rate = rx->rate_sps > 0.0 ? rx->rate_sps : rx->nominal_rate_sps;
    const uint64_t blockNs = msi_core_clock_block_time(&rx->clock, counter, pairs, rate);
    if (rx->debug_level >= 2 && rx->tracker.synced && counter != rx->tracker.expected) {
        msi_log(rx->debug_level, 2, "block seq %08x expected %08x (diff %d)", counter,
                rx->tracker.expected, static_cast<int32_t>(counter - rx->tracker.expected));
    }
    const uint64_t jumps = rx->tracker.gap_events + rx->tracker.resyncs;
    const uint32_t got = msi_core_unpack_block(rx->format, &rx->tracker, block, out);
    if (deadline == 0 && got > 0 && rx->tracker.gap_events + rx->tracker.resyncs != jumps) {
        disturb(rx, "blocks missing or out of order");
    }
    if (deadline == 0 || got == 0) {
        return got;
    }
    if (deadline != MSI_CORE_HOLD_RETUNING) {
        // The first block taken after the retune set this hold's deadline places its end: every
        // block sampled before the retune that has not been taken yet was then in the transfers,
        // the bridge or the partial block, which the hold's count covers. A thread running late
        // only takes this first block later, which moves the end later too.
        const uint64_t serial = shared(rx->hold_serial_).load(std::memory_order_seq_cst);
        if (serial != rx->hold_anchored) {
            rx->hold_anchored = serial;
            rx->hold_end_pairs = at + shared(rx->hold_pairs_).load(std::memory_order_seq_cst);
        }
    }
    // Held while the retune runs, until the estimate dates a block after the deadline, and until
    // the stream's count has passed what may still come from before the retune and the settling.
    if (deadline == MSI_CORE_HOLD_RETUNING || blockNs < deadline || at < rx->hold_end_pairs) {
        shared(rx->hold_dropped_).fetch_add(got, std::memory_order_relaxed);
        return 0;
    }
    // The hold ends, unless a newer retune set another deadline meanwhile.
    uint64_t expected = deadline;
    shared(rx->deadline_ns_).compare_exchange_strong(expected, 0, std::memory_order_seq_cst);
    return got;
}

// Steps after reassembly for `pairs` collected pairs in rx->buffer.
void finish(msi_core_rx_t* rx, size_t pairs) {
    const msi_block_tracker_t& t = rx->tracker;
    shared(rx->samples_lost_).store(t.samples_lost, std::memory_order_relaxed);
    shared(rx->gap_events_).store(t.gap_events, std::memory_order_relaxed);
    shared(rx->resyncs_).store(t.resyncs, std::memory_order_relaxed);
    shared(rx->stale_blocks_).store(t.stale_blocks, std::memory_order_relaxed);
    shared(rx->startup_blocks_).store(t.startup_blocks, std::memory_order_relaxed);
    if (pairs == 0) {
        return;
    }
    if (shared(rx->iq_on_).load(std::memory_order_relaxed)) {
        msi_core_iq_accumulate(&rx->accum, rx->buffer, pairs);
        if (rx->accum.n >= MSI_CORE_IQ_UPDATE_PAIRS) {
            msi_core_iq_update(&rx->iq, &rx->accum, MSI_CORE_IQ_SMOOTHING);
            rx->accum = msi_iq_accum_t{};
        }
        msi_core_iq_apply(&rx->iq, rx->buffer, pairs);
    }
    msi_core_levels_add(&rx->levels, rx->buffer, pairs);
    shared(rx->samples_).fetch_add(pairs, std::memory_order_relaxed);
    shared(rx->last_data_ms_).store(msi_core_monotonic_ms(), std::memory_order_relaxed);
    shared(rx->data_arrived_).store(1, std::memory_order_release);
    if (rx->callback != nullptr) {
        rx->callback(rx->buffer, pairs, rx->user);
    }
}

}  // namespace

extern "C" {

size_t msi_core_rx_buffer_pairs(size_t piece_bytes) {
    // A pending partial block can complete one more block than the piece holds whole.
    return (piece_bytes / MSI_CORE_BLOCK_BYTES + 1) * MSI_CORE_MAX_BLOCK_PAIRS;
}

void msi_core_rx_init(msi_core_rx_t* rx) {
    if (rx != nullptr) {
        *rx = msi_core_rx_t{};
    }
}

void msi_core_rx_restart(msi_core_rx_t* rx) {
    if (rx == nullptr) {
        return;
    }
    rx->fill = 0;
    rx->tracker = msi_block_tracker_t{};
    rx->accum = msi_iq_accum_t{};
    rx->clock.have_estimate = 0;
    rx->clock.counter_high = 0;
    rx->clock.last_counter = 0;
    shared(rx->deadline_ns_).store(0, std::memory_order_seq_cst);
    shared(rx->data_arrived_).store(0, std::memory_order_seq_cst);
    // The stream starts afresh: what comes next does not follow what came before.
    shared(rx->disturbances_).fetch_add(1, std::memory_order_seq_cst);
}

void msi_core_rx_clear_stats(msi_core_rx_t* rx) {
    if (rx == nullptr) {
        return;
    }
    for (uint64_t* f : {&rx->samples_, &rx->samples_lost_, &rx->gap_events_, &rx->resyncs_,
                        &rx->stale_blocks_, &rx->startup_blocks_, &rx->hold_dropped_}) {
        shared(*f).store(0, std::memory_order_relaxed);
    }
}

size_t msi_core_rx_deliver(msi_core_rx_t* rx, const uint8_t* data, size_t len) {
    if (rx == nullptr || (data == nullptr && len > 0)) {
        return 0;
    }
    // Announce the delivery before looking at the flags, so that a thread which clears
    // accept-data or sets a deadline and then waits for in-delivery to fall sees this one.
    shared(rx->in_delivery_).store(1, std::memory_order_seq_cst);
    if (!shared(rx->accept_).load(std::memory_order_seq_cst) || rx->buffer == nullptr
        || rx->buffer_pairs < MSI_CORE_MAX_BLOCK_PAIRS
        || msi_core_pairs_per_block(rx->format) == 0) {
        shared(rx->in_delivery_).store(0, std::memory_order_release);
        return 0;
    }
    const size_t room = rx->buffer_pairs - MSI_CORE_MAX_BLOCK_PAIRS;
    size_t collected = 0;
    size_t delivered = 0;
    auto flushIfFull = [&] {
        if (collected > room) {
            finish(rx, collected);
            delivered += collected;
            collected = 0;
        }
    };
    if (rx->fill > 0) {
        const size_t take = std::min(MSI_CORE_BLOCK_BYTES - rx->fill, len);
        std::memcpy(rx->partial + rx->fill, data, take);
        rx->fill += take;
        data += take;
        len -= take;
        if (rx->fill == MSI_CORE_BLOCK_BYTES) {
            collected += takeBlock(rx, rx->partial, rx->buffer + 2 * collected);
            rx->fill = 0;
        }
    }
    while (len >= MSI_CORE_BLOCK_BYTES) {
        flushIfFull();
        collected += takeBlock(rx, data, rx->buffer + 2 * collected);
        data += MSI_CORE_BLOCK_BYTES;
        len -= MSI_CORE_BLOCK_BYTES;
    }
    if (len > 0) {
        std::memcpy(rx->partial, data, len);
        rx->fill = len;
    }
    finish(rx, collected);
    delivered += collected;
    shared(rx->in_delivery_).store(0, std::memory_order_release);
    return delivered;
}

void msi_core_rx_set_accept(msi_core_rx_t* rx, int on) {
    if (rx != nullptr) {
        shared(rx->accept_).store(on ? 1u : 0u, std::memory_order_seq_cst);
    }
}

int msi_core_rx_accepting(const msi_core_rx_t* rx) {
    return rx != nullptr && shared(rx->accept_).load(std::memory_order_seq_cst) != 0;
}

void msi_core_rx_set_iq_correction(msi_core_rx_t* rx, int on) {
    if (rx != nullptr) {
        shared(rx->iq_on_).store(on ? 1u : 0u, std::memory_order_relaxed);
    }
}

int msi_core_rx_iq_correction(const msi_core_rx_t* rx) {
    return rx != nullptr && shared(rx->iq_on_).load(std::memory_order_relaxed) != 0;
}

int msi_core_rx_in_delivery(const msi_core_rx_t* rx) {
    return rx != nullptr && shared(rx->in_delivery_).load(std::memory_order_seq_cst) != 0;
}

void msi_core_rx_set_hold(msi_core_rx_t* rx, uint64_t deadline_ns, uint64_t hold_pairs) {
    if (rx == nullptr) {
        return;
    }
    // The count and a new serial before the deadline: a delivery that sees the deadline places
    // this hold's end with this count.
    shared(rx->hold_pairs_).store(hold_pairs, std::memory_order_seq_cst);
    shared(rx->hold_serial_).fetch_add(1, std::memory_order_seq_cst);
    shared(rx->deadline_ns_).store(deadline_ns, std::memory_order_seq_cst);
}

void msi_core_rx_set_deadline(msi_core_rx_t* rx, uint64_t deadline_ns) {
    msi_core_rx_set_hold(rx, deadline_ns, 0);
}

uint64_t msi_core_rx_deadline(const msi_core_rx_t* rx) {
    return rx == nullptr ? 0 : shared(rx->deadline_ns_).load(std::memory_order_seq_cst);
}

void msi_core_rx_taint_hold(msi_core_rx_t* rx) {
    if (rx != nullptr) {
        disturb(rx, "the retune did not wait for the delivery under way");
    }
}

uint64_t msi_core_rx_disturbances(const msi_core_rx_t* rx) {
    return rx == nullptr ? 0 : shared(rx->disturbances_).load(std::memory_order_seq_cst);
}

uint64_t msi_core_rx_hold_dropped(const msi_core_rx_t* rx) {
    return rx == nullptr ? 0 : shared(rx->hold_dropped_).load(std::memory_order_relaxed);
}

int msi_core_rx_data_arrived(const msi_core_rx_t* rx) {
    return rx != nullptr && shared(rx->data_arrived_).load(std::memory_order_acquire) != 0;
}

uint64_t msi_core_rx_last_data_ms(const msi_core_rx_t* rx) {
    return rx == nullptr ? 0 : shared(rx->last_data_ms_).load(std::memory_order_relaxed);
}

void msi_core_rx_set_last_data_ms(msi_core_rx_t* rx, uint64_t ms) {
    if (rx != nullptr) {
        shared(rx->last_data_ms_).store(ms, std::memory_order_relaxed);
    }
}

void msi_core_rx_stats(const msi_core_rx_t* rx, msi_stats_t* out) {
    if (rx == nullptr || out == nullptr) {
        return;
    }
    out->samples = shared(rx->samples_).load(std::memory_order_relaxed);
    out->samples_lost = shared(rx->samples_lost_).load(std::memory_order_relaxed);
    out->gap_events = shared(rx->gap_events_).load(std::memory_order_relaxed);
    out->resyncs = shared(rx->resyncs_).load(std::memory_order_relaxed);
    out->stale_blocks = shared(rx->stale_blocks_).load(std::memory_order_relaxed);
    out->startup_blocks = shared(rx->startup_blocks_).load(std::memory_order_relaxed);
}

void msi_core_rx_take_levels(msi_core_rx_t* rx, msi_level_sums_t* out) {
    if (rx == nullptr) {
        return;
    }
    if (out != nullptr) {
        *out = rx->levels;
    }
    rx->levels = msi_level_sums_t{};
}

uint64_t msi_core_monotonic_ns(void) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t msi_core_monotonic_ms(void) {
    return msi_core_monotonic_ns() / 1000000u;
}

}  // extern "C"
