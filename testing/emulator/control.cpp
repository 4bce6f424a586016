// SPDX-License-Identifier: MIT
// Test control of the emulated bus (msi_emulator.h).
#include "bus.h"

namespace msiemu {

using namespace bus;

// ---- Test control ------------------------------------------------------------------------------

void reset() {
    World& w = world();
    std::lock_guard lock(w.m);
    // Views and open handles keep raw Device pointers, so devices are retired, not freed. Clearing
    // attached makes gone() true for all their views; no departure event is queued.
    for (auto& d : w.devices) {
        d->attached = false;
        w.retired.push_back(std::move(d));
    }
    // The loop left null pointers behind, which findDevice would dereference.
    w.devices.clear();
    w.misuses = 0;
    w.cv.notify_all();
}

int addDevice(const DeviceSpec& spec) {
    World& w = world();
    std::lock_guard lock(w.m);
    auto d = std::make_unique<Device>();
    // Guarded by the bus lock and not restarted by reset(), so an id from before a reset never
    // names a newer device.
    static int nextId = 1;
    d->id = nextId++;
    d->spec = spec;
    d->session = 1;
    Scene carrier;
    carrier.sources.push_back(makeTone(100'100'000.0, -70.0));
    d->model.setScene(carrier, nowNs());
    Device* raw = d.get();
    w.devices.push_back(std::move(d));
    announce(w, raw, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
    return raw->id;
}

void unplug(int id) {
    World& w = world();
    std::lock_guard lock(w.m);
    Device* d = findDevice(w, id);
    if (!d || !d->attached) {
        return;
    }
    // The session changes only in plug(), so this event carries the view the context already holds
    // for the device, if it has one.
    announce(w, d, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
    d->attached = false;
    d->model.state.streaming = false;
    for (libusb_device_handle* h : w.handles) {
        if (h->dev->d == d) {
            for (Pending& p : h->pending) {
                // Zero means due at once: queued transfers no longer wait for the end of their
                // last microframe.
                p.dueNs = 0;
            }
        }
    }
    w.cv.notify_all();
}

void plug(int id) {
    World& w = world();
    std::lock_guard lock(w.m);
    Device* d = findDevice(w, id);
    if (!d || d->attached) {
        return;
    }
    d->attached = true;
    // Must precede announce(), which then makes a fresh view. A view from session 1 stays gone
    // once the device is at session 2, although attached is true again.
    ++d->session;
    d->model.state = ReceiverState{};
    d->model.deviceReset();
    // Cleared after deviceReset(), so that plugging in does not itself show up as a reset.
    d->model.state.resets = 0;
    announce(w, d, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
}

void move(int id, const DeviceSpec& where) {
    // unplug() and plug() take the bus lock themselves and the mutex is not recursive, so the lock
    // in between has its own scope. The place changes while the device is detached: old views keep
    // the old spec, and the arrival's view copies the new one.
    unplug(id);
    {
        World& w = world();
        std::lock_guard lock(w.m);
        if (Device* d = findDevice(w, id)) {
            d->spec = where;
        }
    }
    plug(id);
}

void setScene(int id, const Scene& scene) {
    World& w = world();
    std::lock_guard lock(w.m);
    if (Device* d = findDevice(w, id)) {
        d->model.setScene(scene, nowNs());
    }
}

double sceneSeconds(int id) {
    World& w = world();
    std::lock_guard lock(w.m);
    // The signed cast keeps a scene epoch later than now as a small negative time instead of a
    // huge unsigned one.
    Device* d = findDevice(w, id);
    return d ? static_cast<double>(static_cast<int64_t>(nowNs() - d->model.sceneEpochNs)) * 1e-9
             : 0.0;
}

void setFaults(int id, const Faults& faults) {
    World& w = world();
    std::lock_guard lock(w.m);
    if (Device* d = findDevice(w, id)) {
        d->model.faults = faults;
    }
}

Faults faults(int id) {
    World& w = world();
    std::lock_guard lock(w.m);
    Device* d = findDevice(w, id);
    return d ? d->model.faults : Faults{};
}

// Runs body under the bus lock with the device in scope as d, then wakes the waiters, even when
// the id is unknown and body was skipped.
#define MSIEMU_WITH_DEVICE(id, body)         \
    do {                                     \
        World& w = world();                  \
        std::lock_guard lock(w.m);           \
        if (Device* d = findDevice(w, id)) { \
            body;                            \
        }                                    \
        w.cv.notify_all();                   \
    } while (0)

void stall(int id, bool untilRestart) {
    MSIEMU_WITH_DEVICE(id, d->model.stall(untilRestart));
}
void resume(int id) {
    MSIEMU_WITH_DEVICE(id, d->model.resume());
}
void skipBlocks(int id, int blocks) {
    MSIEMU_WITH_DEVICE(id, d->model.skipBlocks(blocks));
}
void jumpBack(int id, int blocks) {
    MSIEMU_WITH_DEVICE(id, d->model.jumpBack(blocks));
}
void clearControlLog(int id) {
    MSIEMU_WITH_DEVICE(id, d->log.clear());
}

void tagBlocks(int id, bool on) {
    MSIEMU_WITH_DEVICE(id, d->model.setTagging(on));
}

std::optional<BlockTuning> taggedBlock(int id, int16_t i, int16_t q) {
    World& w = world();
    std::lock_guard lock(w.m);
    Device* d = findDevice(w, id);
    return d ? d->model.tagged(i, q) : std::nullopt;
}

ReceiverState state(int id) {
    World& w = world();
    std::lock_guard lock(w.m);
    Device* d = findDevice(w, id);
    if (!d) {
        return {};
    }
    // Works on a copy. Open handles and the claim are counted afresh from the handle list; the
    // alternate setting comes from the last claimed handle there, or stays the model's when none
    // is claimed.
    ReceiverState s = d->model.state;
    s.openHandles = 0;
    s.claimed = false;
    for (libusb_device_handle* h : w.handles) {
        if (h->dev->d == d) {
            ++s.openHandles;
            s.claimed = s.claimed || h->claimed;
            if (h->claimed) {
                s.altSetting = h->alt;
            }
        }
    }
    return s;
}

std::vector<ControlTransfer> controlLog(int id) {
    World& w = world();
    std::lock_guard lock(w.m);
    Device* d = findDevice(w, id);
    return d ? d->log : std::vector<ControlTransfer>{};
}

std::vector<std::pair<uint8_t, uint32_t>> registerWrites(int id) {
    std::vector<std::pair<uint8_t, uint32_t>> out;
    // controlLog() takes the lock and returns a copy, so this loop runs unlocked. The low byte of
    // value is the register; its high byte and index form the data: value 0x3408 with index 0x0012
    // gives register 0x08, data 0x1234.
    for (const ControlTransfer& c : controlLog(id)) {
        if (c.requestType == 0x40 && c.request == 0x41) {
            out.emplace_back(
                static_cast<uint8_t>(c.value & 0xFF),
                (static_cast<uint32_t>(c.value) >> 8) | (static_cast<uint32_t>(c.index) << 8));
        }
    }
    return out;
}

int transfersInFlight() {
    World& w = world();
    std::lock_guard lock(w.m);
    int n = 0;
    // The map can also hold transfers that are not in flight, so its size is not the answer.
    for (auto& [t, info] : w.transfers) {
        n += info.inFlight ? 1 : 0;
    }
    return n;
}

int misuses() {
    World& w = world();
    std::lock_guard lock(w.m);
    return w.misuses;
}

uint64_t emulatorCpuNs() {
    // Counting starts with the first call, and a CpuShare that already exists keeps the setting it
    // was built with. Call once before the measured stretch and subtract that figure from a later
    // one.
    g_countEmulatorCpu = true;
    return g_emulatorCpuNs.load();
}

}  // namespace msiemu
