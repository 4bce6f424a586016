// SPDX-License-Identifier: MIT
// Hot-plug monitor: reports receivers arriving and leaving, from libusb hot-plug notification or,
// where that is missing or MSI_NO_HOTPLUG is set, by listing the receivers every 500 ms.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "device.h"

using namespace msi_driver;

// Runs one background thread that tells a user callback which receivers arrived (1) or left (0).
// The mode is settled at start: either the thread pumps libusb events, which call the hot-plug
// handler, or it compares the paths of successive listings. The callback can run on that thread,
// and stopping joins it, so a monitor must not be stopped from its own callback.
constexpr int kPollRecords = 16;

// The callback, context and mode are set before the thread starts and then only read; stop is the
// one signal between threads. The last list belongs to polling.
struct msi_monitor {
    libusb_context* ctx = nullptr;
    libusb_hotplug_callback_handle registration = 0;
    int hotplug = 0;
    std::atomic<int> stop{0};
    std::thread thread;
    msi_hotplug_callback_t cb = nullptr;
    void* user = nullptr;
    msi_device_info_t last[kPollRecords]{};
    int last_count = 0;
};

namespace {

int LIBUSB_CALL on_hotplug(libusb_context*, libusb_device* dev, libusb_hotplug_event event,
                           void* user) {
    auto* m = static_cast<msi_monitor*>(user);
    msi_device_info_t info{};
    describe(dev, &info);
    m->cb(event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED ? 1 : 0, &info, m->user);
    return 0;  // stay registered
}

bool contains(const msi_device_info_t* list, int count, const char* path) {
    for (int k = 0; k < count; ++k) {
        if (std::strcmp(list[k].path, path) == 0) {
            return true;
        }
    }
    return false;
}

void poll_once(msi_monitor* m) {
    msi_device_info_t now[kPollRecords]{};
    int found = msi_list_devices(now, kPollRecords);
    // The last list stays as it was, so a failed listing does not read as every receiver leaving.
    if (found < 0) {
        return;  // nothing compared this time
    }
    // The listing returns the total found, which can exceed the records filled.
    int count = found < kPollRecords ? found : kPollRecords;
    // Departures are reported before arrivals. If 1-1 and 1-2 become 1-2 and 1-3, the callback
    // gets 0 for 1-1, then 1 for 1-3. The first poll starts from an empty list, so receivers
    // already attached are reported as arrivals.
    for (int k = 0; k < m->last_count; ++k) {
        if (!contains(now, count, m->last[k].path)) {
            m->cb(0, &m->last[k], m->user);
        }
    }
    for (int k = 0; k < count; ++k) {
        if (!contains(m->last, m->last_count, now[k].path)) {
            m->cb(1, &now[k], m->user);
        }
    }
    std::memcpy(m->last, now, sizeof(now));
    m->last_count = count;
}

void monitor_thread(msi_monitor* m) {
    while (!m->stop.load()) {
        if (m->hotplug) {
            // The time limit bounds how long a stop waits for an idle thread.
            timeval tv{0, 200'000};
            libusb_handle_events_timeout_completed(m->ctx, &tv, nullptr);
            continue;
        }
        poll_once(m);
        // The 500 ms pause is cut into ten steps so that a stop is noticed within about one step.
        for (int k = 0; k < 10 && !m->stop.load(); ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

}  // namespace

extern "C" {

int msi_monitor_start(msi_monitor_t** out, msi_hotplug_callback_t cb, void* user) {
    if (!out || !cb) {
        return MSI_ERR_RANGE;
    }
    *out = nullptr;
    auto* m = new (std::nothrow) msi_monitor;
    if (!m) {
        return MSI_ERR_NO_MEM;
    }
    m->cb = cb;
    m->user = user;
    if (libusb_init(&m->ctx) != LIBUSB_SUCCESS) {
        delete m;
        return MSI_ERR_USB;
    }
    const char* no_hotplug = std::getenv("MSI_NO_HOTPLUG");
    // Any setting of the variable selects polling, even empty text, because only its presence is
    // tested.
    if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) && !no_hotplug) {
        // Because of the enumerate flag, receivers already attached are reported from inside this
        // call, on the caller's thread and before *out is set. The callback fields must therefore
        // be filled in by now.
        int rc = libusb_hotplug_register_callback(
            m->ctx, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
            LIBUSB_HOTPLUG_ENUMERATE, kVendorId, kProductId, LIBUSB_HOTPLUG_MATCH_ANY, on_hotplug,
            m, &m->registration);
        // A failed registration is no error; the thread polls instead.
        m->hotplug = rc == LIBUSB_SUCCESS ? 1 : 0;
    }
    try {
        m->thread = std::thread(monitor_thread, m);
    } catch (const std::system_error&) {
        if (m->hotplug) {
            libusb_hotplug_deregister_callback(m->ctx, m->registration);
        }
        libusb_exit(m->ctx);
        delete m;
        return MSI_ERR_THREAD;
    }
    *out = m;
    return MSI_OK;
}

void msi_monitor_stop(msi_monitor_t* mon) {
    if (!mon) {
        return;
    }
    mon->stop.store(1);
    // The callback is withdrawn and the thread joined before the context and record that both use
    // are freed.
    if (mon->hotplug) {
        libusb_hotplug_deregister_callback(mon->ctx, mon->registration);
    }
    mon->thread.join();
    libusb_exit(mon->ctx);
    delete mon;
}

}  // extern "C"
