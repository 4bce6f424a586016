// SPDX-License-Identifier: MIT
// The fake libusb-1.0, part 2: asynchronous transfers, event handling and hot-plug.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "bus.h"

using namespace msiemu;
using namespace msiemu::bus;

extern "C" {

// ---- libusb: asynchronous transfers ------------------------------------------------------------

struct libusb_transfer* LIBUSB_CALL libusb_alloc_transfer(int isoPackets) {
    // The packet descriptors lie directly behind the struct, so 8 packets need the struct plus 8
    // descriptors. A negative count is taken as zero here, as it would otherwise turn into a huge
    // size.
    size_t bytes =
        sizeof(libusb_transfer)
        + static_cast<size_t>(std::max(isoPackets, 0)) * sizeof(libusb_iso_packet_descriptor);
    auto* t = static_cast<libusb_transfer*>(std::calloc(1, bytes));
    if (!t) {
        return nullptr;
    }
    t->num_iso_packets = isoPackets;
    World& w = world();
    std::lock_guard lock(w.m);
    // From here on the pointer is known: submit and free look it up in w.transfers before they
    // read through it, and report a pointer that is not there as misuse.
    w.transfers[t] = TransferInfo{};
    return t;
}

void LIBUSB_CALL libusb_free_transfer(struct libusb_transfer* t) {
    if (!t) {
        return;
    }
    World& w = world();
    std::lock_guard lock(w.m);
    auto it = w.transfers.find(t);
    if (it == w.transfers.end()) {
        misuse(w, "free of a transfer not allocated here");
        return;
    }
    if (it->second.inFlight) {
        misuse(w, "transfer freed while in flight");
        return;  // leaked on purpose: libusb would still write into it
    }
    w.transfers.erase(it);
    std::free(t);
}

int LIBUSB_CALL libusb_submit_transfer(struct libusb_transfer* t) {
    CpuShare cpu;
    World& w = world();
    std::lock_guard lock(w.m);
    auto it = w.transfers.find(t);
    if (it == w.transfers.end()) {
        misuse(w, "submit of a transfer not allocated here");
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    // Stays true for a cancelled transfer until it has completed through the event loop or its
    // handle is closed, so cancelling alone does not make it ready for reuse.
    if (it->second.inFlight) {
        misuse(w, "transfer resubmitted while in flight");
        return LIBUSB_ERROR_BUSY;
    }
    libusb_device_handle* h = t->dev_handle;
    if (!validHandle(w, h)) {
        misuse(w, "submit on a closed handle");
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    if (gone(h->dev)) {
        return LIBUSB_ERROR_NO_DEVICE;
    }
    Faults& f = h->dev->d->model.faults;
    // The two counters run one after the other: with 3 and 2, submits one to three go on, four and
    // five give LIBUSB_ERROR_NO_MEM, and the sixth goes on again. A submit refused further down
    // has already been counted.
    if (f.submitsBeforeFailure > 0) {
        --f.submitsBeforeFailure;
    } else if (f.failingSubmits > 0) {
        --f.failingSubmits;
        return LIBUSB_ERROR_NO_MEM;
    }
    Pending p;
    p.transfer = t;
    p.submitNs = nowNs();
    if (t->type == LIBUSB_TRANSFER_TYPE_ISOCHRONOUS) {
        if (isoPacketBytes(h->alt) == 0 || t->num_iso_packets <= 0) {
            return LIBUSB_ERROR_INVALID_PARAM;
        }
        // Queued after the transfers still scheduled; frames of cancelled ones are free again.
        uint64_t start = (p.submitNs - w.epochNs) / kFrameNs + 1;
        // The start so far is the next whole frame: submitted 5.4 frames after the epoch, it is
        // frame 6. If 8 packets from frame 6 are already queued, this one starts at 14, so
        // back-to-back transfers leave no gap. After the queue has run dry, it starts from the
        // present again.
        for (const Pending& q : h->pending) {
            if (!q.cancelled && q.transfer->type == LIBUSB_TRANSFER_TYPE_ISOCHRONOUS) {
                start = std::max(start,
                                 q.startFrame + static_cast<uint64_t>(q.transfer->num_iso_packets));
            }
        }
        p.startFrame = start;
        // Due when the frame of its last packet ends: 8 packets from frame 6 fill frames 6 to 13
        // and are due at the start of 14.
        p.dueNs = w.epochNs + (start + static_cast<uint64_t>(t->num_iso_packets)) * kFrameNs;
    } else if (t->type == LIBUSB_TRANSFER_TYPE_BULK) {
        if (h->alt != 3) {
            return LIBUSB_ERROR_INVALID_PARAM;
        }
        p.dueNs = UINT64_MAX;  // worked out while events are handled
    } else {
        return LIBUSB_ERROR_NOT_SUPPORTED;
    }
    // All refusals are behind us, so a submit that fails leaves neither a queue entry nor an
    // inFlight mark.
    it->second.inFlight = true;
    h->pending.push_back(p);
    ReceiverState& rs = h->dev->d->model.state;
    rs.transferBytes = t->length;
    if (t->type == LIBUSB_TRANSFER_TYPE_ISOCHRONOUS) {
        rs.isoPacketsPerTransfer = t->num_iso_packets;
    }
    // Counts this handle's queue with the new transfer, including cancelled ones that the event
    // loop has not yet collected.
    rs.peakInFlight = std::max(rs.peakInFlight, static_cast<int>(h->pending.size()));
    // An event loop may be asleep until a later time than this transfer needs; waking it makes it
    // work out the due time again.
    w.cv.notify_all();
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_cancel_transfer(struct libusb_transfer* t) {
    World& w = world();
    std::lock_guard lock(w.m);
    libusb_device_handle* h = t->dev_handle;
    if (!validHandle(w, h)) {
        return LIBUSB_ERROR_NOT_FOUND;
    }
    for (auto it = h->pending.begin(); it != h->pending.end(); ++it) {
        if (it->transfer == t) {
            // A zombie leaves the queue but stays in flight, so its callback does not come and a
            // second cancel finds nothing.
            if (h->dev->d->model.faults.cancelsNeverComplete) {
                h->zombies.splice(h->zombies.end(), h->pending, it);
            } else {
                it->cancelled = true;
                it->dueNs = 0;
                // Moved to the front so that the next event pass completes it ahead of transfers
                // that are not due; the callback runs there, not here. With A, B and C queued,
                // cancelling A and then B leaves B, A, C, so B is reported first. The splice moves
                // the list node without copying it.
                h->pending.splice(h->pending.begin(), h->pending, it);
            }
            w.cv.notify_all();
            return LIBUSB_SUCCESS;
        }
    }
    return LIBUSB_ERROR_NOT_FOUND;
}

namespace {

// When the head transfer of h is due, in monotonic ns (UINT64_MAX: not in sight).
uint64_t headDue(libusb_device_handle* h) {
    // Only the front counts, as transfers of one handle complete in queue order.
    if (h->pending.empty()) {
        return UINT64_MAX;
    }
    Pending& p = h->pending.front();
    // Zero is due at once. With the device gone this holds for each transfer in turn, so the whole
    // queue drains.
    if (p.cancelled || gone(h->dev)) {
        return 0;
    }
    const uint64_t late = h->dev->d->model.faults.completionsLateNs;
    if (p.transfer->type != LIBUSB_TRANSFER_TYPE_BULK) {
        return p.dueNs + late;
    }
    // Zero means that no ready time is known, which leaves only the timeout. The lateness is added
    // to the ready time but not to the timeout: with data ready 80 ms after the submit, 30 ms late
    // and a timeout of 100 ms, the transfer is due at 100 ms, not 110. A timeout of 0 means none.
    uint64_t ready = h->dev->d->model.readyTimeFor(static_cast<size_t>(p.transfer->length));
    uint64_t timeout =
        p.transfer->timeout ? p.submitNs + p.transfer->timeout * 1'000'000ull : UINT64_MAX;
    return ready ? std::min(ready + late, timeout) : timeout;
}

// Fills the head transfer of h as the device completes it. World lock held.
libusb_transfer* completeHead(World& w, libusb_device_handle* h, uint64_t now) {
    // Copied, because pop_front() destroys the entry.
    Pending p = h->pending.front();
    h->pending.pop_front();
    libusb_transfer* t = p.transfer;
    Device* d = h->dev->d;
    t->actual_length = 0;
    // Tested before the cancel, so a cancelled transfer on a detached device reports
    // LIBUSB_TRANSFER_NO_DEVICE.
    if (gone(h->dev)) {
        t->status = LIBUSB_TRANSFER_NO_DEVICE;
    } else if (p.cancelled) {
        t->status = LIBUSB_TRANSFER_CANCELLED;
    } else if (t->type == LIBUSB_TRANSFER_TYPE_BULK) {
        const size_t want = static_cast<size_t>(std::max(t->length, 0));
        // The host controller fills a queued bulk transfer as soon as the data is there, however
        // late this thread comes to collect it.
        uint64_t at = d->model.readyTimeFor(want);
        // No ready time, or one still ahead, means that the timeout brought us here: take what
        // there is by now.
        if (at == 0 || at > now) {
            at = now;
        }
        size_t got = 0;
        // take() may give less than asked, so go on until the transfer is full or nothing more
        // comes. A short one is reported as timed out, with actual_length telling how many bytes
        // are valid.
        while (got < want) {
            const size_t n = d->model.take(at, want - got, t->buffer + got);
            if (n == 0) {
                break;
            }
            got += n;
        }
        t->actual_length = static_cast<int>(got);
        t->status = got < want ? LIBUSB_TRANSFER_TIMED_OUT : LIBUSB_TRANSFER_COMPLETED;
    } else {
        size_t offset = 0;
        for (int k = 0; k < t->num_iso_packets; ++k) {
            libusb_iso_packet_descriptor& desc = t->iso_packet_desc[k];
            // Packet k carries what the device had by the end of its own frame, not by now: with
            // startFrame 6, packet 0 is filled as of the end of frame 6, seven frames after the
            // epoch.
            uint64_t frameEnd =
                w.epochNs + (p.startFrame + static_cast<uint64_t>(k) + 1) * kFrameNs;
            size_t room = std::min<size_t>(desc.length, isoPacketBytes(h->alt));
            desc.actual_length = 0;
            // The counter belongs to the device and runs on across transfers: with 5, packets 5,
            // 10 and 15 fail. lose() gets the same time and size that take() would have had. The
            // transfer as a whole still reports LIBUSB_TRANSFER_COMPLETED, so callers have to look
            // at each packet's status.
            int every = d->model.faults.packetErrorEvery;
            if (every > 0 && ++d->packets % static_cast<uint64_t>(every) == 0) {
                desc.status = LIBUSB_TRANSFER_ERROR;
                d->model.lose(frameEnd, room);
            } else {
                // Each packet has its own place in the buffer, however little it carries.
                size_t n = d->model.take(frameEnd, room, t->buffer + offset);
                desc.actual_length = static_cast<unsigned int>(n);
                desc.status = LIBUSB_TRANSFER_COMPLETED;
            }
            offset += desc.length;
        }
        t->status = LIBUSB_TRANSFER_COMPLETED;
    }
    // Cleared before the callback runs, so that the callback may resubmit or free the transfer.
    w.transfers[t].inFlight = false;
    return t;
}

}  // namespace

int LIBUSB_CALL libusb_handle_events_timeout_completed(libusb_context* ctx, struct timeval* tv,
                                                       int*) {
    if (!ctx) {
        ctx = defaultContext();
    }
    World& w = world();
    // No timeval means 60 seconds. A zero one makes the call a poll: it handles what is due and
    // returns without sleeping.
    uint64_t wait = tv ? static_cast<uint64_t>(tv->tv_sec) * 1'000'000'000ull
                             + static_cast<uint64_t>(tv->tv_usec) * 1000ull
                       : 60'000'000'000ull;
    uint64_t deadline = nowNs() + wait;
    CpuShare cpu;
    std::unique_lock lock(w.m);
    bool handled = false;
    uint64_t firstLook = 0;
    for (;;) {
        // Looked up on every pass, because the lock is released during callbacks and waits and the
        // context may have been deleted by then.
        if (std::find(w.contexts.begin(), w.contexts.end(), ctx) == w.contexts.end()) {
            return LIBUSB_ERROR_INVALID_PARAM;
        }
        if (!ctx->events.empty()) {
            HotplugEvent ev = ctx->events.front();
            ctx->events.pop_front();
            auto reg =
                std::find_if(ctx->registrations.begin(), ctx->registrations.end(),
                             [&](const Registration& r) { return r.handle == ev.registration; });
            // The callback was deregistered while the event was queued. The event is dropped and
            // does not count as handled.
            if (reg == ctx->registrations.end()) {
                continue;
            }
            // A copy, since the callback may change the registrations while the lock is released.
            // It runs unlocked because the libusb calls it makes take w.m themselves.
            Registration r = *reg;
            lock.unlock();
            cpu.pause();
            int drop = r.fn(ctx, ev.device, ev.event, r.user);
            cpu.resume();
            lock.lock();
            if (drop) {
                deregisterLocked(ctx, r.handle);
            }
            handled = true;
            continue;
        }
        uint64_t now = nowNs();
        if (handled) {
            // Like libusb, one call handles what was pending when it looked, then returns: a
            // caller that falls behind real time still gets back to its own loop.
            now = std::min(now, firstLook);
        } else {
            firstLook = now;
        }
        libusb_device_handle* next = nullptr;
        uint64_t due = UINT64_MAX;
        bool bulk = false;
        for (libusb_device_handle* h : w.handles) {
            if (h->ctx != ctx) {
                continue;
            }
            bulk = bulk
                   || (!h->pending.empty()
                       && h->pending.front().transfer->type == LIBUSB_TRANSFER_TYPE_BULK);
            uint64_t d = headDue(h);
            // On a tie the handle opened first wins. A due time of UINT64_MAX is never less, so
            // next stays null when nothing is in sight.
            if (d < due) {
                due = d;
                next = h;
            }
        }
        if (next && due <= now) {
            libusb_transfer* t = completeHead(w, next, now);
            lock.unlock();
            cpu.pause();
            // The callback may free the transfer, so t must not be used after it.
            if (t->callback) {
                t->callback(t);
            }
            cpu.resume();
            lock.lock();
            handled = true;
            continue;
        }
        // Running out of time is a success too; the caller cannot tell from the result whether
        // anything was handled.
        if (handled || now >= deadline) {
            return LIBUSB_SUCCESS;
        }
        // Bulk readiness changes with time alone: look again at least every millisecond. An
        // isochronous transfer is due at a known time, and waking only then halves the wake-ups
        // (each a few microseconds of the thread's time).
        uint64_t until = std::min({deadline, due, bulk ? now + uint64_t{1000000} : UINT64_MAX});
        // The difference cannot wrap: deadline and due have both just been found to lie after now.
        // Any wake-up, even one without cause, only leads to another look at everything.
        w.cv.wait_for(lock, std::chrono::nanoseconds(until - now));
    }
}

int LIBUSB_CALL libusb_handle_events_timeout(libusb_context* ctx, struct timeval* tv) {
    return libusb_handle_events_timeout_completed(ctx, tv, nullptr);
}

int LIBUSB_CALL libusb_handle_events(libusb_context* ctx) {
    timeval tv{60, 0};
    return libusb_handle_events_timeout_completed(ctx, &tv, nullptr);
}

int LIBUSB_CALL libusb_handle_events_completed(libusb_context* ctx, int* completed) {
    timeval tv{60, 0};
    return libusb_handle_events_timeout_completed(ctx, &tv, completed);
}

// ---- libusb: hot-plug --------------------------------------------------------------------------

int LIBUSB_CALL libusb_hotplug_register_callback(libusb_context* ctx, int events, int flags,
                                                 int vid, int pid, int,
                                                 libusb_hotplug_callback_fn fn, void* user,
                                                 libusb_hotplug_callback_handle* handle) {
    if (!ctx) {
        ctx = defaultContext();
    }
    World& w = world();
    // The registration and the list of present devices are made under one lock, so no device can
    // come or go between the two.
    std::unique_lock lock(w.m);
    Registration r;
    r.handle = w.nextRegistration++;
    r.events = events;
    r.vid = vid;
    r.pid = pid;
    r.fn = fn;
    r.user = user;
    ctx->registrations.push_back(r);
    if (handle) {
        *handle = r.handle;
    }
    if (flags & LIBUSB_HOTPLUG_ENUMERATE) {
        std::vector<libusb_device*> present;
        for (auto& d : w.devices) {
            if (d->attached && matches(r, *d)) {
                present.push_back(viewFor(w, d.get(), ctx));
            }
        }
        // Released before the callbacks, which may call back into libusb. They run on the
        // registering thread, before this function returns.
        lock.unlock();
        for (libusb_device* dev : present) {
            fn(ctx, dev, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED, user);
        }
    }
    return LIBUSB_SUCCESS;
}

void LIBUSB_CALL libusb_hotplug_deregister_callback(libusb_context* ctx,
                                                    libusb_hotplug_callback_handle handle) {
    World& w = world();
    std::lock_guard lock(w.m);
    // An event still queued for this handle is skipped by the event loop, which finds no
    // registration for it.
    deregisterLocked(ctx ? ctx : defaultContext(), handle);
}

}  // extern "C"
