// SPDX-License-Identifier: MIT
// The fake libusb-1.0: the bus, its devices and the libusb calls the driver makes, over the
// receiver model. One world lock guards everything; callbacks run without it.
#include <algorithm>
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
namespace {

// Test control calls change a global set of simulated devices, and the exported libusb entry
// points act on that same set, with each open handle keeping an ordered queue of submitted
// transfers. No thread is started here: queued transfers complete and queued plug events are
// delivered when a caller enters the event loop. That loop takes plug events first, then the
// earliest due queue head, fills it from the receiver model and calls back. Devices are seen
// through views stamped with a session number, so a replugged device looks new and its old handles
// report it gone.
uint64_t nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000ull + static_cast<uint64_t>(ts.tv_nsec);
}

struct Device {
    int id = 0;
    DeviceSpec spec;
    bool attached = true;
    // Compared with the copy in each view by gone(). It starts at 1 and goes up by one at every
    // plug().
    uint64_t session = 0;  // a new session at every arrival: old libusb_device views go stale
    ReceiverModel model;
    // Holds failed attempts as well as successful ones, each with the result the caller got.
    std::vector<ControlTransfer> log;
    // Advances only while packetErrorEvery is set, so it spaces out injected errors and is no
    // count of the traffic.
    uint64_t packets = 0;
};

// One submitted transfer in a handle's queue. Only the front entry is examined for completion, so
// the list order is the completion order.
struct Pending {
    libusb_transfer* transfer = nullptr;
    // Counted in units of kFrameNs from World::epochNs, so that successive transfers can be laid
    // end to end without gaps.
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

// Names its registration by number and not by pointer, because the callback may be deregistered
// between queueing and delivery. The event loop looks the number up again and drops the event if
// it is gone.
struct HotplugEvent {
    libusb_device* device = nullptr;
    libusb_hotplug_event event{};
    int registration = 0;
};

}  // namespace
}  // namespace msiemu

struct libusb_context {
    std::vector<msiemu::Registration> registrations;
    std::deque<msiemu::HotplugEvent> events;
};

// One device as seen by one context during one session. Views stay in World::views for the life of
// the process, so a pointer handed to the driver remains valid after an unplug.
struct libusb_device {
    msiemu::Device* d = nullptr;
    msiemu::DeviceSpec spec;  // where it was when seen: a departed device keeps its place
    libusb_context* ctx = nullptr;
    uint64_t session = 0;
};

struct libusb_device_handle {
    libusb_device* dev = nullptr;
    libusb_context* ctx = nullptr;
    bool claimed = false;
    // Decides which transfer types submit accepts and how many bytes an isochronous packet can
    // carry at completion.
    int alt = 0;
    std::list<msiemu::Pending> pending;
    std::list<msiemu::Pending> zombies;  // cancelled, never to complete
};

namespace msiemu {
namespace {

// An entry in World::transfers shows that the transfer was allocated here; the flag shows that it
// is queued and may be neither freed nor submitted again.
struct TransferInfo {
    bool inFlight = false;
};

struct World {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::unique_ptr<Device>> devices;
    std::vector<std::unique_ptr<Device>> retired;  // kept so stale handles never dangle
    std::deque<std::unique_ptr<libusb_device>> views;
    // Live contexts only. The event loop searches this list on every pass, so it notices a context
    // destroyed while it was unlocked.
    std::vector<libusb_context*> contexts;
    // Open handles only. validHandle() compares pointers against this list without dereferencing
    // them, so a closed handle can be reported instead of read.
    std::vector<libusb_device_handle*> handles;
    std::unordered_map<libusb_transfer*, TransferInfo> transfers;
    int misuses = 0;
    int nextRegistration = 1;
    // Frame zero of the bus. All devices and handles share it, so start frames and due times
    // convert with the same origin.
    uint64_t epochNs = nowNs();
    // CPU time of devices removed by reset(), kept so that the total from generationCpuNs() does
    // not drop.
    uint64_t retiredCpuNs = 0;
};

World& world() {
    static World* w = new World;  // never destroyed: threads may still call in at exit
    return *w;
}

// Counts and prints a wrong call without aborting, so a test can run on and check misuses() at the
// end. The caller holds the world lock.
void misuse(World& w, const char* what) {
    ++w.misuses;
    std::fprintf(stderr, "[emulator] misuse: %s\n", what);
}

Device* findDevice(World& w, int id) {
    for (auto& d : w.devices) {
        if (d->id == id) {
            return d.get();
        }
    }
    return nullptr;
}

// True when the device is unplugged or has been plugged in again since the view was made. A view
// of session 1 stays gone once the device is back as session 2. The device pointer can be followed
// even after reset(), because retired devices are kept.
bool gone(const libusb_device* view) {
    return !view->d->attached || view->d->session != view->session;
}

// Returns the same pointer for the same device, context and session, so callers can compare
// devices by pointer. A new arrival has a new session, finds no match and gets a new view with the
// current spec.
libusb_device* viewFor(World& w, Device* d, libusb_context* ctx) {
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

bool matches(const Registration& r, const Device& d) {
    return (r.vid == LIBUSB_HOTPLUG_MATCH_ANY || r.vid == d.spec.vid)
           && (r.pid == LIBUSB_HOTPLUG_MATCH_ANY || r.pid == d.spec.pid);
}

// Queues one event per matching registration, so two matching callbacks in a context get two
// events. Callbacks are left to the event loop because the world lock is held here and they may
// call back into libusb.
void announce(World& w, Device* d, libusb_hotplug_event event) {
    for (libusb_context* ctx : w.contexts) {
        for (const Registration& r : ctx->registrations) {
            if ((r.events & event) && matches(r, *d)) {
                ctx->events.push_back({viewFor(w, d, ctx), event, r.handle});
            }
        }
    }
    w.cv.notify_all();
}

bool validHandle(World& w, libusb_device_handle* h) {
    return h && std::find(w.handles.begin(), w.handles.end(), h) != w.handles.end();
}

// Bytes per isochronous packet of endpoint 0x81 in each alternate setting; 0: none or bulk.
size_t isoPacketBytes(int alt) {
    switch (alt) {
        case 1:
            return 3 * 1024;
        case 2:
            return 2 * 1024;
        default:
            return 0;
    }
}

void deregisterLocked(libusb_context* ctx, int handle) {
    auto& regs = ctx->registrations;
    regs.erase(std::remove_if(regs.begin(), regs.end(),
                              [&](const Registration& r) { return r.handle == handle; }),
               regs.end());
}

libusb_context* defaultContext() {
    static libusb_context* ctx = nullptr;
    if (!ctx) {
        libusb_init(&ctx);
    }
    return ctx;
}

}  // namespace

// ---- Test control ------------------------------------------------------------------------------

void reset() {
    // Takes every device off the bus without queueing plug events. Handles to them stay open, but
    // gone() is now true for them, so their queued transfers finish with the no-device status.
    World& w = world();
    std::lock_guard lock(w.m);
    for (auto& d : w.devices) {
        d->attached = false;
        w.retiredCpuNs += d->model.generationCpuNs;
        w.retired.push_back(std::move(d));
    }
    w.devices.clear();
    w.misuses = 0;
    w.cv.notify_all();
}

int addDevice(const DeviceSpec& spec) {
    World& w = world();
    std::lock_guard lock(w.m);
    auto d = std::make_unique<Device>();
    // Survives reset(), so an id is not reused and an old one finds nothing instead of a newer
    // device.
    static int nextId = 1;
    d->id = nextId++;
    d->spec = spec;
    d->session = 1;
    // Gives a new device something to receive until setScene() replaces the whole scene.
    d->model.scene.sources.push_back(makeTone(100'100'000.0, -70.0));
    Device* raw = d.get();
    // The device must be in the world before it is announced, so that whoever handles the event
    // also finds it in the device list.
    w.devices.push_back(std::move(d));
    announce(w, raw, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
    return raw->id;
}

void unplug(int id) {
    World& w = world();
    std::lock_guard lock(w.m);
    Device* d = findDevice(w, id);
    // Unknown and already unplugged devices are ignored, so a repeated call queues no second
    // departure event.
    if (!d || !d->attached) {
        return;
    }
    // The session is unchanged at this point, so the departure event carries the same view pointer
    // that the arrival or the device list gave this context.
    announce(w, d, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
    d->attached = false;
    d->model.state.streaming = false;
    for (libusb_device_handle* h : w.handles) {
        if (h->dev->d == d) {
            for (Pending& p : h->pending) {
                p.dueNs = 0;
            }
        }
    }
    // Wakes threads waiting in the event loop, which then complete the queued transfers with the
    // no-device status at once.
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
    // Must come before announce(), or the arrival would hand out the view of the previous session.
    ++d->session;
    d->model.state = ReceiverState{};
    d->model.deviceReset();
    // Cleared after deviceReset() so that a replug leaves the reset count at zero.
    d->model.state.resets = 0;
    announce(w, d, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
}

void move(int id, const DeviceSpec& where) {
    // unplug() and plug() each take the world lock, which is not recursive, so the lock is held
    // here only for the change of place between them. Views made before the move keep the old
    // place, and the arrival gets a view with the new one. A device that was already unplugged is
    // simply plugged in at the new place.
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
        d->model.scene = scene;
    }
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

// Runs the body under the world lock with d bound to the device, and skips it for an unknown id.
// The notification makes waiting event loops work out readiness again, since the body may have
// changed when data is due.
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

ReceiverState state(int id) {
    World& w = world();
    std::lock_guard lock(w.m);
    Device* d = findDevice(w, id);
    if (!d) {
        return {};
    }
    ReceiverState s = d->model.state;
    // Handle facts are recomputed from the open handles, because opening, claiming and closing do
    // not update the model's state. Handles from earlier sessions count too, since they are
    // matched by device alone.
    s.openHandles = 0;
    s.claimed = false;
    for (libusb_device_handle* h : w.handles) {
        if (h->dev->d == d) {
            ++s.openHandles;
            s.claimed = s.claimed || h->claimed;
            if (h->claimed) {
                // The claiming handle's setting wins; with no claim the last value stored in the
                // model stands.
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
    for (const ControlTransfer& c : controlLog(id)) {
        // 0x40 marks an outgoing vendor request addressed to the device. Attempts that failed are
        // not filtered out.
        if (c.requestType == 0x40 && c.request == 0x41) {
            // The low byte of value is the first member; the high byte of value and all of index
            // form the second. With value 0x1234 and index 0x0056 the pair is 0x34 and 0x12 |
            // 0x5600 = 0x5612.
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
    for (auto& [t, info] : w.transfers) {
        // Transfers whose cancellation never completes still count, until their handle is closed.
        n += info.inFlight ? 1 : 0;
    }
    return n;
}

int misuses() {
    World& w = world();
    std::lock_guard lock(w.m);
    return w.misuses;
}

uint64_t generationCpuNs() {
    World& w = world();
    std::lock_guard lock(w.m);
    uint64_t n = w.retiredCpuNs;
    for (auto& d : w.devices) {
        n += d->model.generationCpuNs;
    }
    return n;
}

}  // namespace msiemu

using namespace msiemu;

// ---- libusb: contexts and devices --------------------------------------------------------------

extern "C" {

#ifdef MSI_EMULATOR_SHARED
static void loadSceneOnce() {
    static std::once_flag once;
    // Threads may create contexts concurrently, and the scene must be set up once for the process.
    // A named file that fails to load is reported and no default device takes its place here; the
    // default is for an unset or empty variable.
    std::call_once(once, [] {
        const char* path = std::getenv("SONDRELIX_EMULATOR_SCENE");
        std::string error;
        if (path && *path) {
            if (!loadSceneFile(path, &error)) {
                std::fprintf(stderr, "[emulator] %s\n", error.c_str());
            }
        } else {
            addDevice(DeviceSpec{});
        }
    });
}
#endif

int LIBUSB_CALL libusb_init(libusb_context** ctx) {
#ifdef MSI_EMULATOR_SHARED
    // Done before the lock is taken, because addDevice() takes the same lock.
    loadSceneOnce();
#endif
    World& w = world();
    std::lock_guard lock(w.m);
    auto* c = new libusb_context;
    w.contexts.push_back(c);
    if (ctx) {
        *ctx = c;
    }
    return LIBUSB_SUCCESS;
}

void LIBUSB_CALL libusb_exit(libusb_context* ctx) {
    World& w = world();
    std::lock_guard lock(w.m);
    if (!ctx) {
        return;
    }
    for (libusb_device_handle* h : w.handles) {
        if (h->ctx == ctx) {
            // Counted once per handle still open. The context is destroyed all the same.
            misuse(w, "libusb_exit with a device still open");
        }
    }
    w.contexts.erase(std::remove(w.contexts.begin(), w.contexts.end(), ctx), w.contexts.end());
    for (auto& v : w.views) {
        if (v->ctx == ctx) {
            // Without this, a later context allocated at the same address would match views that
            // belong to the old one.
            v->ctx = nullptr;  // the view outlives its context; it no longer matches lookups
        }
    }
    delete ctx;
}

int LIBUSB_CALL libusb_set_option(libusb_context*, enum libusb_option, ...) {
    // Options are accepted and have no effect.
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_has_capability(uint32_t) {
    // Every capability is reported as present, hotplug included, so a driver that asks first will
    // take its hotplug path.
    return 1;
}

const char* LIBUSB_CALL libusb_error_name(int code) {
    switch (code) {
        case LIBUSB_SUCCESS:
            return "LIBUSB_SUCCESS";
        case LIBUSB_ERROR_IO:
            return "LIBUSB_ERROR_IO";
        case LIBUSB_ERROR_INVALID_PARAM:
            return "LIBUSB_ERROR_INVALID_PARAM";
        case LIBUSB_ERROR_ACCESS:
            return "LIBUSB_ERROR_ACCESS";
        case LIBUSB_ERROR_NO_DEVICE:
            return "LIBUSB_ERROR_NO_DEVICE";
        case LIBUSB_ERROR_NOT_FOUND:
            return "LIBUSB_ERROR_NOT_FOUND";
        case LIBUSB_ERROR_BUSY:
            return "LIBUSB_ERROR_BUSY";
        case LIBUSB_ERROR_TIMEOUT:
            return "LIBUSB_ERROR_TIMEOUT";
        case LIBUSB_ERROR_OVERFLOW:
            return "LIBUSB_ERROR_OVERFLOW";
        case LIBUSB_ERROR_PIPE:
            return "LIBUSB_ERROR_PIPE";
        case LIBUSB_ERROR_INTERRUPTED:
            return "LIBUSB_ERROR_INTERRUPTED";
        case LIBUSB_ERROR_NO_MEM:
            return "LIBUSB_ERROR_NO_MEM";
        case LIBUSB_ERROR_NOT_SUPPORTED:
            return "LIBUSB_ERROR_NOT_SUPPORTED";
        default:
            // Any code without a case above gets this name, including positive values.
            return "LIBUSB_ERROR_OTHER";
    }
}

const char* LIBUSB_CALL libusb_strerror(int code) {
    return libusb_error_name(code);
}

ssize_t LIBUSB_CALL libusb_get_device_list(libusb_context* ctx, libusb_device*** list) {
    if (!ctx) {
        // Resolved before locking, because the first use creates the context through
        // libusb_init(), which takes the world lock.
        ctx = defaultContext();
    }
    World& w = world();
    std::lock_guard lock(w.m);
    std::vector<libusb_device*> found;
    for (auto& d : w.devices) {
        if (d->attached) {
            found.push_back(viewFor(w, d.get(), ctx));
        }
    }
    // The extra zeroed slot is the terminating null that libusb promises: two devices give three
    // slots. An empty bus still yields a list that can be freed.
    auto* out = static_cast<libusb_device**>(std::calloc(found.size() + 1, sizeof(libusb_device*)));
    if (!out) {
        return LIBUSB_ERROR_NO_MEM;
    }
    std::copy(found.begin(), found.end(), out);
    *list = out;
    return static_cast<ssize_t>(found.size());
}

void LIBUSB_CALL libusb_free_device_list(libusb_device** list, int) {
    // Only the array is released. The views belong to the world, so the request to unreference
    // them needs no action.
    std::free(list);
}

libusb_device* LIBUSB_CALL libusb_ref_device(libusb_device* dev) {
    // Views are never freed, so references are not counted and unref is empty.
    return dev;
}
void LIBUSB_CALL libusb_unref_device(libusb_device*) {}

int LIBUSB_CALL libusb_get_device_descriptor(libusb_device* dev,
                                             struct libusb_device_descriptor* desc) {
    World& w = world();
    std::lock_guard lock(w.m);
    // Fields not set below read as zero. The ids come from the view, so this works for a device
    // that has already left.
    std::memset(desc, 0, sizeof(*desc));
    desc->bLength = LIBUSB_DT_DEVICE_SIZE;
    desc->bDescriptorType = LIBUSB_DT_DEVICE;
    desc->bcdUSB = 0x0200;
    desc->bMaxPacketSize0 = 64;
    desc->idVendor = dev->spec.vid;
    desc->idProduct = dev->spec.pid;
    desc->bNumConfigurations = 1;
    return LIBUSB_SUCCESS;
}

uint8_t LIBUSB_CALL libusb_get_bus_number(libusb_device* dev) {
    World& w = world();
    std::lock_guard lock(w.m);
    return dev->spec.bus;
}

uint8_t LIBUSB_CALL libusb_get_device_address(libusb_device* dev) {
    World& w = world();
    std::lock_guard lock(w.m);
    return dev->spec.address;
}

int LIBUSB_CALL libusb_get_port_numbers(libusb_device* dev, uint8_t* ports, int len) {
    World& w = world();
    std::lock_guard lock(w.m);
    const auto& chain = dev->spec.ports;
    // A path that does not fit is refused before anything is written: two ports with room for one
    // give the overflow error and leave the buffer untouched.
    if (static_cast<int>(chain.size()) > len) {
        return LIBUSB_ERROR_OVERFLOW;
    }
    std::copy(chain.begin(), chain.end(), ports);
    return static_cast<int>(chain.size());
}

// One interface: alternate setting 0 has no endpoint, 1 and 2 an isochronous endpoint 0x81 of
// three and two 1024-byte transactions per microframe, 3 a bulk endpoint 0x81.
static const libusb_config_descriptor* configDescriptor() {
    static libusb_endpoint_descriptor eps[3] = {};
    static libusb_interface_descriptor alts[4] = {};
    static libusb_interface iface = {};
    static libusb_config_descriptor cfg = {};
    static std::once_flag once;
    std::call_once(once, [] {
        // For the isochronous sizes, bits 0 to 10 hold the transaction size and bits 11 and 12 the
        // extra transactions per microframe. 0x1400 is 1024 with 2 extra, 3072 bytes; 0x0C00 is
        // 1024 with 1 extra, 2048 bytes. These must agree with isoPacketBytes(). 0x0200 is a plain
        // 512-byte bulk packet.
        const uint16_t sizes[3] = {0x1400, 0x0C00, 0x0200};
        for (int k = 0; k < 3; ++k) {
            eps[k].bLength = LIBUSB_DT_ENDPOINT_SIZE;
            eps[k].bDescriptorType = LIBUSB_DT_ENDPOINT;
            eps[k].bEndpointAddress = 0x81;
            eps[k].bmAttributes =
                k < 2 ? LIBUSB_TRANSFER_TYPE_ISOCHRONOUS : LIBUSB_TRANSFER_TYPE_BULK;
            eps[k].wMaxPacketSize = sizes[k];
            eps[k].bInterval = 1;
        }
        for (int a = 0; a < 4; ++a) {
            alts[a].bLength = LIBUSB_DT_INTERFACE_SIZE;
            alts[a].bDescriptorType = LIBUSB_DT_INTERFACE;
            alts[a].bAlternateSetting = static_cast<uint8_t>(a);
            alts[a].bNumEndpoints = a == 0 ? 0 : 1;
            // Setting 0 has no endpoint, so setting a uses entry a - 1: setting 3 gets the bulk
            // endpoint eps[2].
            alts[a].endpoint = a == 0 ? nullptr : &eps[a - 1];
            alts[a].bInterfaceClass = 0xFF;
        }
        iface.altsetting = alts;
        iface.num_altsetting = 4;
        cfg.bLength = LIBUSB_DT_CONFIG_SIZE;
        cfg.bDescriptorType = LIBUSB_DT_CONFIG;
        cfg.bNumInterfaces = 1;
        cfg.bConfigurationValue = 1;
        cfg.interface = &iface;
    });
    // Static storage shared by all devices and callers, which is why freeing a descriptor does
    // nothing.
    return &cfg;
}

int LIBUSB_CALL libusb_get_active_config_descriptor(libusb_device* dev,
                                                    struct libusb_config_descriptor** config) {
    {
        World& w = world();
        std::lock_guard lock(w.m);
        if (gone(dev)) {
            return LIBUSB_ERROR_NO_DEVICE;
        }
    }
    *config = const_cast<libusb_config_descriptor*>(configDescriptor());
    return LIBUSB_SUCCESS;
}

void LIBUSB_CALL libusb_free_config_descriptor(struct libusb_config_descriptor*) {}

// ---- libusb: device handles --------------------------------------------------------------------

int LIBUSB_CALL libusb_open(libusb_device* dev, libusb_device_handle** out) {
    World& w = world();
    std::lock_guard lock(w.m);
    if (gone(dev)) {
        return LIBUSB_ERROR_NO_DEVICE;
    }
    // A test's injected code is returned as it is, before a handle exists, so there is nothing to
    // close afterwards.
    if (dev->d->model.faults.openError) {
        return dev->d->model.faults.openError;
    }
    auto* h = new libusb_device_handle;
    h->dev = dev;
    h->ctx = dev->ctx;
    // Several handles may be open on one device; exclusion happens only when the interface is
    // claimed.
    w.handles.push_back(h);
    *out = h;
    return LIBUSB_SUCCESS;
}

void LIBUSB_CALL libusb_close(libusb_device_handle* h) {
    World& w = world();
    std::lock_guard lock(w.m);
    if (!validHandle(w, h)) {
        misuse(w, "libusb_close on a handle that is not open");
        return;
    }
    // Like libusb, forget transfers still in flight: they never complete after this.
    for (auto* list : {&h->pending, &h->zombies}) {
        for (Pending& p : *list) {
            // Clears the mark so that the owner can free these transfers without a misuse report.
            // Their callbacks do not run.
            w.transfers[p.transfer].inFlight = false;
        }
    }
    w.handles.erase(std::find(w.handles.begin(), w.handles.end(), h));
    delete h;
}

libusb_device* LIBUSB_CALL libusb_get_device(libusb_device_handle* h) {
    return h->dev;
}

int LIBUSB_CALL libusb_set_auto_detach_kernel_driver(libusb_device_handle*, int) {
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_claim_interface(libusb_device_handle* h, int iface) {
    World& w = world();
    std::lock_guard lock(w.m);
    if (!validHandle(w, h)) {
        misuse(w, "claim on a closed handle");
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    if (gone(h->dev)) {
        return LIBUSB_ERROR_NO_DEVICE;
    }
    if (iface != 0) {
        return LIBUSB_ERROR_NOT_FOUND;
    }
    if (h->dev->d->model.faults.claimError) {
        return h->dev->d->model.faults.claimError;
    }
    for (libusb_device_handle* other : w.handles) {
        // One claim per device across all handles and contexts. Claiming again through the same
        // handle succeeds.
        if (other != h && other->dev->d == h->dev->d && other->claimed) {
            return LIBUSB_ERROR_BUSY;
        }
    }
    h->claimed = true;
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_release_interface(libusb_device_handle* h, int) {
    World& w = world();
    std::lock_guard lock(w.m);
    if (!validHandle(w, h)) {
        misuse(w, "release on a closed handle");
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    if (!h->claimed) {
        return LIBUSB_ERROR_NOT_FOUND;
    }
    // The claim is dropped even if the device is gone; the result then only reports the absence.
    h->claimed = false;
    return gone(h->dev) ? LIBUSB_ERROR_NO_DEVICE : LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_set_interface_alt_setting(libusb_device_handle* h, int iface, int alt) {
    World& w = world();
    std::lock_guard lock(w.m);
    if (!validHandle(w, h)) {
        misuse(w, "alternate setting on a closed handle");
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    if (gone(h->dev)) {
        return LIBUSB_ERROR_NO_DEVICE;
    }
    if (iface != 0 || !h->claimed || alt < 0 || alt > 3) {
        return LIBUSB_ERROR_NOT_FOUND;
    }
    h->alt = alt;
    // Mirrored into the model so that state() still shows the last setting when no handle holds a
    // claim.
    h->dev->d->model.state.altSetting = alt;
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_reset_device(libusb_device_handle* h) {
    World& w = world();
    std::lock_guard lock(w.m);
    if (!validHandle(w, h)) {
        misuse(w, "reset on a closed handle");
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    if (gone(h->dev)) {
        return LIBUSB_ERROR_NO_DEVICE;
    }
    Faults& f = h->dev->d->model.faults;
    // Counts down, so a value of 2 makes the next two resets fail and the third reach the model.
    if (f.failResets > 0) {
        --f.failResets;
        return LIBUSB_ERROR_NOT_FOUND;
    }
    // The session stays the same, so handles and views remain usable after a successful reset.
    h->dev->d->model.deviceReset();
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_control_transfer(libusb_device_handle* h, uint8_t requestType,
                                        uint8_t request, uint16_t value, uint16_t index,
                                        unsigned char*, uint16_t length, unsigned int) {
    World& w = world();
    std::lock_guard lock(w.m);
    if (!validHandle(w, h)) {
        misuse(w, "control transfer on a closed handle");
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    Device* d = h->dev->d;
    // Built before the outcome is known, so that failed attempts reach the log too.
    ControlTransfer entry{requestType, request, value, index, length, 0};
    if (gone(h->dev)) {
        entry.result = LIBUSB_ERROR_NO_DEVICE;
    } else if (d->model.faults.failControlTransfers > 0) {
        --d->model.faults.failControlTransfers;
        entry.result = LIBUSB_ERROR_PIPE;
    } else {
        // Only outgoing vendor requests reach the model. Others succeed with their full length and
        // the data buffer is left as it was.
        if (requestType == 0x40) {
            d->model.control(request, value, index, nowNs());
        }
        // libusb returns the number of bytes transferred on success, so a request without data
        // returns 0.
        entry.result = length;
    }
    d->log.push_back(entry);
    w.cv.notify_all();
    return entry.result;
}

// ---- libusb: asynchronous transfers ------------------------------------------------------------

struct libusb_transfer* LIBUSB_CALL libusb_alloc_transfer(int isoPackets) {
    // The packet descriptors follow the transfer in the same block, as libusb lays them out. A
    // negative count is treated as zero for the size.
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
        // The entry stays in the map as well, so the transfer can still complete and be freed
        // properly later.
        return;  // leaked on purpose: libusb would still write into it
    }
    w.transfers.erase(it);
    std::free(t);
}

int LIBUSB_CALL libusb_submit_transfer(struct libusb_transfer* t) {
    World& w = world();
    std::lock_guard lock(w.m);
    auto it = w.transfers.find(t);
    if (it == w.transfers.end()) {
        misuse(w, "submit of a transfer not allocated here");
        return LIBUSB_ERROR_INVALID_PARAM;
    }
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
    // With submitsBeforeFailure 3 and failingSubmits 2, submits 1 to 3 go on, 4 and 5 fail and the
    // 6th goes on again. The counters move before the type and setting are checked, so a submit
    // refused further down has used one up.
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
        for (const Pending& q : h->pending) {
            if (!q.cancelled && q.transfer->type == LIBUSB_TRANSFER_TYPE_ISOCHRONOUS) {
                start = std::max(start,
                                 q.startFrame + static_cast<uint64_t>(q.transfer->num_iso_packets));
            }
        }
        p.startFrame = start;
        p.dueNs = w.epochNs + (start + static_cast<uint64_t>(t->num_iso_packets)) * kFrameNs;
    } else if (t->type == LIBUSB_TRANSFER_TYPE_BULK) {
        if (h->alt != 3) {
            return LIBUSB_ERROR_INVALID_PARAM;
        }
        p.dueNs = UINT64_MAX;  // worked out while events are handled
    } else {
        return LIBUSB_ERROR_NOT_SUPPORTED;
    }
    // Set only once every check has passed, so a refused transfer can be submitted again or freed.
    it->second.inFlight = true;
    h->pending.push_back(p);
    // A thread may be asleep in the event loop with a later wake-up time than this transfer needs.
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
            // Moved to a list the event loop does not look at. The transfer remains in flight, so
            // freeing it counts as misuse until the handle is closed.
            if (h->dev->d->model.faults.cancelsNeverComplete) {
                h->zombies.splice(h->zombies.end(), h->pending, it);
            } else {
                it->cancelled = true;
                it->dueNs = 0;
                // Only the head of the queue is examined, so the entry has to move to the front to
                // complete at once. Of several cancelled transfers, the last one cancelled
                // completes first.
                h->pending.splice(h->pending.begin(), h->pending, it);
            }
            w.cv.notify_all();
            return LIBUSB_SUCCESS;
        }
    }
    // The transfer has already completed or was never queued, so no cancellation callback will
    // follow.
    return LIBUSB_ERROR_NOT_FOUND;
}

namespace {

// When the head transfer of h is due, in monotonic ns (UINT64_MAX: not in sight).
uint64_t headDue(libusb_device_handle* h) {
    if (h->pending.empty()) {
        return UINT64_MAX;
    }
    Pending& p = h->pending.front();
    // Zero lies before any current time, so such a transfer is picked on the next pass whatever
    // its schedule.
    if (p.cancelled || gone(h->dev)) {
        return 0;
    }
    if (p.transfer->type != LIBUSB_TRANSFER_TYPE_BULK) {
        return p.dueNs;
    }
    uint64_t ready = h->dev->d->model.readyTimeFor(static_cast<size_t>(p.transfer->length));
    // The timeout is in milliseconds from the submit, and zero means no limit. Submitted at time T
    // with 100, the transfer expires at T + 100,000,000 ns.
    uint64_t timeout =
        p.transfer->timeout ? p.submitNs + p.transfer->timeout * 1'000'000ull : UINT64_MAX;
    // A ready time of 0 means the model has no time to offer, so only the timeout can end the
    // wait.
    return ready ? std::min(ready, timeout) : timeout;
}

// Fills the head transfer of h as the device completes it. World lock held.
libusb_transfer* completeHead(World& w, libusb_device_handle* h, uint64_t now) {
    // Copied before the pop destroys the entry; its start frame is needed below.
    Pending p = h->pending.front();
    h->pending.pop_front();
    libusb_transfer* t = p.transfer;
    Device* d = h->dev->d;
    t->actual_length = 0;
    // Absence is tested before cancellation, so a transfer cancelled on a departed device reports
    // the missing device.
    if (gone(h->dev)) {
        t->status = LIBUSB_TRANSFER_NO_DEVICE;
    } else if (p.cancelled) {
        t->status = LIBUSB_TRANSFER_CANCELLED;
    } else if (t->type == LIBUSB_TRANSFER_TYPE_BULK) {
        std::vector<uint8_t> data;
        size_t want = static_cast<size_t>(t->length);
        // The host controller fills a queued bulk transfer as soon as the data is there, however
        // late this thread comes to collect it.
        uint64_t at = d->model.readyTimeFor(want);
        // The timeout came first or the data is not in sight, so only what exists by now is taken.
        if (at == 0 || at > now) {
            at = now;
        }
        // The model may deliver in pieces. The loop ends when the request is full or a call yields
        // nothing.
        while (data.size() < want && d->model.take(at, want - data.size(), data) > 0) {
        }
        std::memcpy(t->buffer, data.data(), data.size());
        t->actual_length = static_cast<int>(data.size());
        // A short result means the timeout ended the wait. The bytes that did arrive are still
        // delivered with it.
        t->status = data.size() < want ? LIBUSB_TRANSFER_TIMED_OUT : LIBUSB_TRANSFER_COMPLETED;
    } else {
        size_t offset = 0;
        std::vector<uint8_t> data;
        for (int k = 0; k < t->num_iso_packets; ++k) {
            libusb_iso_packet_descriptor& desc = t->iso_packet_desc[k];
            // Each packet is taken as of its own microframe end, however late the caller collects
            // it. With start frame 11, packet 0 ends 12 frames after the epoch and packet 7 of 8
            // ends at 19, which is the transfer's due time.
            uint64_t frameEnd =
                w.epochNs + (p.startFrame + static_cast<uint64_t>(k) + 1) * kFrameNs;
            // Limited by both the buffer slot and the alternate setting in force now, at
            // completion.
            size_t room = std::min<size_t>(desc.length, isoPacketBytes(h->alt));
            desc.actual_length = 0;
            int every = d->model.faults.packetErrorEvery;
            // With a value of 4, packets 4, 8, 12 and so on fail, counted across transfers. The
            // model is told of the loss with the same end time and size that a take would have
            // used.
            if (every > 0 && ++d->packets % static_cast<uint64_t>(every) == 0) {
                desc.status = LIBUSB_TRANSFER_ERROR;
                d->model.lose(frameEnd, room);
            } else {
                data.clear();
                size_t n = d->model.take(frameEnd, room, data);
                std::memcpy(t->buffer + offset, data.data(), n);
                desc.actual_length = static_cast<unsigned int>(n);
                desc.status = LIBUSB_TRANSFER_COMPLETED;
            }
            // Advances by the requested length and not by the received one, because libusb gives
            // each packet a fixed slot in the buffer. Short packets therefore leave gaps.
            offset += desc.length;
        }
        t->status = LIBUSB_TRANSFER_COMPLETED;
    }
    // Cleared before the callback runs, so that the callback can resubmit or free the transfer.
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
    // A null time limit means 60 seconds. A zero one handles what is already due and returns
    // without sleeping.
    uint64_t wait = tv ? static_cast<uint64_t>(tv->tv_sec) * 1'000'000'000ull
                             + static_cast<uint64_t>(tv->tv_usec) * 1000ull
                       : 60'000'000'000ull;
    uint64_t deadline = nowNs() + wait;
    std::unique_lock lock(w.m);
    bool handled = false;
    for (;;) {
        // Checked on every pass, because a callback or another thread may have destroyed the
        // context while the lock was released.
        if (std::find(w.contexts.begin(), w.contexts.end(), ctx) == w.contexts.end()) {
            return LIBUSB_ERROR_INVALID_PARAM;
        }
        if (!ctx->events.empty()) {
            HotplugEvent ev = ctx->events.front();
            ctx->events.pop_front();
            auto reg =
                std::find_if(ctx->registrations.begin(), ctx->registrations.end(),
                             [&](const Registration& r) { return r.handle == ev.registration; });
            if (reg == ctx->registrations.end()) {
                continue;
            }
            // A copy, because the registrations can change while the lock is released for the
            // callback.
            Registration r = *reg;
            lock.unlock();
            int drop = r.fn(ctx, ev.device, ev.event, r.user);
            lock.lock();
            // A nonzero return value is the callback's request to be removed. Events still queued
            // for it are dropped by the lookup above.
            if (drop) {
                deregisterLocked(ctx, r.handle);
            }
            handled = true;
            continue;
        }
        uint64_t now = nowNs();
        libusb_device_handle* next = nullptr;
        uint64_t due = UINT64_MAX;
        for (libusb_device_handle* h : w.handles) {
            if (h->ctx != ctx) {
                continue;
            }
            uint64_t d = headDue(h);
            // Strictly less, so handles due at the same time are served in the order they were
            // opened, and one with nothing in sight is never chosen.
            if (d < due) {
                due = d;
                next = h;
            }
        }
        if (next && due <= now) {
            libusb_transfer* t = completeHead(w, next, now);
            // Callbacks usually submit again, and that takes this same non-recursive lock. The
            // transfer is not touched after its callback, which may have freed it.
            lock.unlock();
            if (t->callback) {
                t->callback(t);
            }
            lock.lock();
            handled = true;
            continue;
        }
        // Reached only when nothing more is due. One call thus drains all due work before
        // returning, and one that handled nothing sleeps on until its deadline.
        if (handled || now >= deadline) {
            return LIBUSB_SUCCESS;
        }
        // Bulk readiness changes with time alone: look again at least every millisecond.
        uint64_t until = std::min({deadline, due, now + uint64_t{1000000}});
        // The subtraction cannot wrap, because the deadline and the due time are both later than
        // now here. A notification or an early wake-up only causes another pass.
        w.cv.wait_for(lock, std::chrono::nanoseconds(until - now));
    }
}

int LIBUSB_CALL libusb_handle_events_timeout(libusb_context* ctx, struct timeval* tv) {
    return libusb_handle_events_timeout_completed(ctx, tv, nullptr);
}

int LIBUSB_CALL libusb_handle_events(libusb_context* ctx) {
    // Returns sooner if anything is handled, since the limit applies only while there is nothing
    // to do.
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
    std::unique_lock lock(w.m);
    Registration r;
    r.handle = w.nextRegistration++;
    r.events = events;
    r.vid = vid;
    r.pid = pid;
    r.fn = fn;
    r.user = user;
    // Registered under the same lock that collects the present devices. A device is therefore
    // either in that list or announced later as an event, never missed between the two.
    ctx->registrations.push_back(r);
    // Stored before any callback runs, so a callback can already use the handle.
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
        // These arrivals are reported on the calling thread before this function returns, unlike
        // later ones, which wait for the event loop. The lock is released because the callback may
        // open the device. Its return value is not used here.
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
    deregisterLocked(ctx ? ctx : defaultContext(), handle);
}

}  // extern "C"
