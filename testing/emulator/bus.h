// SPDX-License-Identifier: MIT
// The emulated bus: devices, contexts, handles, queued transfers and the one lock that guards
// them. Internal to the emulator.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <libusb.h>
#include <time.h>

#include "msi_emulator.h"
#include "receiver_model.h"

namespace msiemu {
namespace bus {

inline uint64_t nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000ull + static_cast<uint64_t>(ts.tv_nsec);
}

struct Device {
    int id = 0;
    DeviceSpec spec;
    bool attached = true;
    uint64_t session = 0;  // a new session at every arrival: old libusb_device views go stale
    ReceiverModel model;
    std::vector<ControlTransfer> log;
    uint64_t packets = 0;
};

struct Pending {
    libusb_transfer* transfer = nullptr;
    uint64_t startFrame = 0;
    uint64_t dueNs = 0;  // iso: end of the last microframe; 0: at once
    uint64_t submitNs = 0;
    bool cancelled = false;
};

struct Registration {
    int handle = 0;
    int events = 0;
    int vid = LIBUSB_HOTPLUG_MATCH_ANY;
    int pid = LIBUSB_HOTPLUG_MATCH_ANY;
    libusb_hotplug_callback_fn fn = nullptr;
    void* user = nullptr;
};

struct HotplugEvent {
    libusb_device* device = nullptr;
    libusb_hotplug_event event{};
    int registration = 0;
};

}  // namespace bus
}  // namespace msiemu

struct libusb_context {
    std::vector<msiemu::bus::Registration> registrations;
    std::deque<msiemu::bus::HotplugEvent> events;
};

struct libusb_device {
    msiemu::bus::Device* d = nullptr;
    msiemu::DeviceSpec spec;  // where it was when seen: a departed device keeps its place
    libusb_context* ctx = nullptr;
    uint64_t session = 0;
};

struct libusb_device_handle {
    libusb_device* dev = nullptr;
    libusb_context* ctx = nullptr;
    bool claimed = false;
    int alt = 0;
    std::list<msiemu::bus::Pending> pending;
    std::list<msiemu::bus::Pending> zombies;  // cancelled, never to complete
};

namespace msiemu {
namespace bus {

struct TransferInfo {
    bool inFlight = false;
};

inline std::atomic<uint64_t> g_emulatorCpuNs{0};
// Off until someone asks for the figure: reading the thread clock is a system call (3 us on a
// virtual machine), made four to six times a transfer.
inline std::atomic<bool> g_countEmulatorCpu{false};

inline uint64_t threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// Adds the thread CPU time from construction (or the last resume) to the emulator's share.
class CpuShare {
public:
    CpuShare() : m_on(g_countEmulatorCpu.load(std::memory_order_relaxed)) { resume(); }
    ~CpuShare() { pause(); }
    void pause() {
        if (m_on) {
            g_emulatorCpuNs += threadCpuNs() - m_mark;
        }
    }
    void resume() {
        if (m_on) {
            m_mark = threadCpuNs();
        }
    }

private:
    bool m_on;
    uint64_t m_mark = 0;
};

struct World {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::unique_ptr<Device>> devices;
    std::vector<std::unique_ptr<Device>> retired;  // kept so stale handles never dangle
    std::deque<std::unique_ptr<libusb_device>> views;
    std::vector<libusb_context*> contexts;
    std::vector<libusb_device_handle*> handles;
    std::unordered_map<libusb_transfer*, TransferInfo> transfers;
    int misuses = 0;
    int nextRegistration = 1;
    uint64_t epochNs = nowNs();
};

inline World& world() {
    static World* w = new World;  // never destroyed: threads may still call in at exit
    return *w;
}

inline void misuse(World& w, const char* what) {
    ++w.misuses;
    std::fprintf(stderr, "[emulator] misuse: %s\n", what);
}

inline Device* findDevice(World& w, int id) {
    for (auto& d : w.devices) {
        if (d->id == id) {
            return d.get();
        }
    }
    return nullptr;
}

inline bool gone(const libusb_device* view) {
    return !view->d->attached || view->d->session != view->session;
}

inline libusb_device* viewFor(World& w, Device* d, libusb_context* ctx) {
    for (auto& v : w.views) {
        if (v->d == d && v->ctx == ctx && v->session == d->session) {
            return v.get();
        }
    }
    auto v = std::make_unique<libusb_device>();
    v->d = d;
    v->ctx = ctx;
    v->session = d->session;
    v->spec = d->spec;
    w.views.push_back(std::move(v));
    return w.views.back().get();
}

inline bool matches(const Registration& r, const Device& d) {
    return (r.vid == LIBUSB_HOTPLUG_MATCH_ANY || r.vid == d.spec.vid)
           && (r.pid == LIBUSB_HOTPLUG_MATCH_ANY || r.pid == d.spec.pid);
}

inline void announce(World& w, Device* d, libusb_hotplug_event event) {
    for (libusb_context* ctx : w.contexts) {
        for (const Registration& r : ctx->registrations) {
            if ((r.events & event) && matches(r, *d)) {
                ctx->events.push_back({viewFor(w, d, ctx), event, r.handle});
            }
        }
    }
    w.cv.notify_all();
}

inline bool validHandle(World& w, libusb_device_handle* h) {
    return h && std::find(w.handles.begin(), w.handles.end(), h) != w.handles.end();
}

// Bytes per isochronous packet of endpoint 0x81 in each alternate setting; 0: none or bulk.
inline size_t isoPacketBytes(int alt) {
    switch (alt) {
        case 1:
            return 3 * 1024;
        case 2:
            return 2 * 1024;
        default:
            return 0;
    }
}

inline void deregisterLocked(libusb_context* ctx, int handle) {
    auto& regs = ctx->registrations;
    regs.erase(std::remove_if(regs.begin(), regs.end(),
                              [&](const Registration& r) { return r.handle == handle; }),
               regs.end());
}

inline libusb_context* defaultContext() {
    static libusb_context* ctx = nullptr;
    if (!ctx) {
        libusb_init(&ctx);
    }
    return ctx;
}

}  // namespace bus
}  // namespace msiemu
