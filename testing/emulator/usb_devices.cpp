// SPDX-License-Identifier: MIT
// The fake libusb-1.0, part 1: contexts, the device list, descriptors, device handles and
// control transfers.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "bus.h"

using namespace msiemu::bus;
using namespace msiemu;

// ---- libusb: contexts and devices --------------------------------------------------------------

extern "C" {

#ifdef MSI_EMULATOR_SHARED
// Fills the world once per process. The first libusb_init() runs the loader, and call_once makes
// other threads that arrive meanwhile wait for it, so none goes on with a half-built device list.
// The lambda returns normally even when a scene fails to load, so a later init does not try again.
static void loadSceneOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        const char* path = std::getenv("SONDRELIX_EMULATOR_SCENE");
        std::string error;
        // An empty variable counts as unset and gives one default device. A scene that fails to
        // load gets only the message on stderr: no default device takes its place, and
        // libusb_init() still succeeds.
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
    // Must stay ahead of the lock below, so that the loader does not run while this function holds
    // w.m.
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
    // Each handle still open on this context is recorded as a misuse of its own; the exit itself
    // goes on.
    for (libusb_device_handle* h : w.handles) {
        if (h->ctx == ctx) {
            misuse(w, "libusb_exit with a device still open");
        }
    }
    // Taken off the list before the delete: the event loop looks its context up in w.contexts on
    // every pass and gives LIBUSB_ERROR_INVALID_PARAM once it is not there.
    w.contexts.erase(std::remove(w.contexts.begin(), w.contexts.end(), ctx), w.contexts.end());
    for (auto& v : w.views) {
        if (v->ctx == ctx) {
            v->ctx = nullptr;  // the view outlives its context; it no longer matches lookups
        }
    }
    delete ctx;
}

int LIBUSB_CALL libusb_set_option(libusb_context*, enum libusb_option, ...) {
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_has_capability(uint32_t) {
    // Says yes to whatever capability is asked for, hot-plug included.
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
        // Also takes LIBUSB_ERROR_OTHER itself and any number that is not a libusb error, so the
        // result is never null.
        default:
            return "LIBUSB_ERROR_OTHER";
    }
}

const char* LIBUSB_CALL libusb_strerror(int code) {
    return libusb_error_name(code);
}

ssize_t LIBUSB_CALL libusb_get_device_list(libusb_context* ctx, libusb_device*** list) {
    if (!ctx) {
        ctx = defaultContext();
    }
    World& w = world();
    std::lock_guard lock(w.m);
    std::vector<libusb_device*> found;
    // Detached devices stay in w.devices and are only left out here. The list holds views made for
    // this context, not the devices themselves, so that a handle opened from it later belongs to
    // the same context.
    for (auto& d : w.devices) {
        if (d->attached) {
            found.push_back(viewFor(w, d.get(), ctx));
        }
    }
    // One slot more than the devices found: calloc() leaves it null, the end mark of a libusb
    // list. Two devices give three slots and a return value of 2; with none the list is still
    // allocated and holds just the null.
    auto* out = static_cast<libusb_device**>(std::calloc(found.size() + 1, sizeof(libusb_device*)));
    if (!out) {
        return LIBUSB_ERROR_NO_MEM;
    }
    std::copy(found.begin(), found.end(), out);
    *list = out;
    return static_cast<ssize_t>(found.size());
}

void LIBUSB_CALL libusb_free_device_list(libusb_device** list, int) {
    std::free(list);
}

// No references are counted. The views are held in w.views, and neither this call, the unref nor
// freeing a list touches them.
libusb_device* LIBUSB_CALL libusb_ref_device(libusb_device* dev) {
    return dev;
}
void LIBUSB_CALL libusb_unref_device(libusb_device*) {}

int LIBUSB_CALL libusb_get_device_descriptor(libusb_device* dev,
                                             struct libusb_device_descriptor* desc) {
    World& w = world();
    std::lock_guard lock(w.m);
    // Clearing first makes the fields not set below, such as the class and the string indexes,
    // read as zero. There is no check for a detached device: the IDs come from the view's own
    // spec.
    std::memset(desc, 0, sizeof(*desc));
    desc->bLength = LIBUSB_DT_DEVICE_SIZE;
    desc->bDescriptorType = LIBUSB_DT_DEVICE;
    // Binary-coded decimal: 0x0200 is USB 2.0.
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
    // A chain that does not fit is refused whole, with nothing written: three ports and a len of 2
    // give LIBUSB_ERROR_OVERFLOW, not the first two.
    if (static_cast<int>(chain.size()) > len) {
        return LIBUSB_ERROR_OVERFLOW;
    }
    std::copy(chain.begin(), chain.end(), ports);
    return static_cast<int>(chain.size());
}

// One interface: alternate setting 0 has no endpoint, 1 and 2 an isochronous endpoint 0x81 of
// three and two 1024-byte transactions per microframe, 3 a bulk endpoint 0x81.
static const libusb_config_descriptor* configDescriptor() {
    // Static because the descriptors point into one another, cfg to iface to alts to eps, and
    // every caller gets the same pointer. That is why libusb_free_config_descriptor() frees
    // nothing.
    static libusb_endpoint_descriptor eps[3] = {};
    static libusb_interface_descriptor alts[4] = {};
    static libusb_interface iface = {};
    static libusb_config_descriptor cfg = {};
    static std::once_flag once;
    std::call_once(once, [] {
        // Bits 0 to 10 hold the packet size, bits 11 and 12 the extra transactions per microframe.
        // 0x1400 is 1024 bytes with two extra, 3072 in all; 0x0C00 is 1024 with one extra, 2048 in
        // all; 0x0200 is a plain 512.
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
            // Setting 0 has no entry in eps, so the index is one lower: settings 1 and 2 get the
            // isochronous endpoints and 3 the bulk one.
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
    // The fault holds the libusb error code to return. Nothing is allocated yet, and the caller's
    // pointer is left as it was.
    if (dev->d->model.faults.openError) {
        return dev->d->model.faults.openError;
    }
    auto* h = new libusb_device_handle;
    h->dev = dev;
    // Decides who serves the handle: the event loop completes transfers only for handles whose ctx
    // is its own.
    h->ctx = dev->ctx;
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
        // With inFlight cleared, libusb_free_transfer() accepts these transfers again. Zombies are
        // cancelled transfers that a fault keeps from completing. This has to come before the
        // delete, since both lists belong to the handle.
        for (Pending& p : *list) {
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
    // Compares the device behind the view, not the view, so a claim made through another context
    // also counts. Claiming again on the same handle succeeds.
    for (libusb_device_handle* other : w.handles) {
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
    // The claim is dropped even when the device is gone; only the return value tells the
    // difference.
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
    // Needs a claim first, and knows only interface 0 with the four settings that
    // configDescriptor() describes.
    if (iface != 0 || !h->claimed || alt < 0 || alt > 3) {
        return LIBUSB_ERROR_NOT_FOUND;
    }
    // Kept in two places: submitting and completing transfers go by the handle's copy, while the
    // model has its own in its state.
    h->alt = alt;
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
    // Counts down: with failResets at 2, two calls fail and the third reaches the model. In
    // libusb, LIBUSB_ERROR_NOT_FOUND from a reset means that the device has to be found and opened
    // anew.
    if (f.failResets > 0) {
        --f.failResets;
        return LIBUSB_ERROR_NOT_FOUND;
    }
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
    ControlTransfer entry{requestType, request, value, index, length, 0};
    // A detached device is tested first, so it does not use up one of the failures still to be
    // played.
    if (gone(h->dev)) {
        entry.result = LIBUSB_ERROR_NO_DEVICE;
    } else if (d->model.faults.failControlTransfers > 0) {
        --d->model.faults.failControlTransfers;
        entry.result = LIBUSB_ERROR_PIPE;
    } else {
        // 0x40 is a vendor request to the device with data going out. Other types do not reach the
        // model but still succeed with the full length; the data buffer is not touched for any of
        // them.
        if (requestType == 0x40) {
            d->model.control(request, value, index, nowNs());
        }
        entry.result = length;
    }
    // Failed transfers are logged too, with their error as the result. The notify wakes an event
    // loop waiting on w.cv, as the request may have changed when data is due.
    d->log.push_back(entry);
    w.cv.notify_all();
    return entry.result;
}

}  // extern "C"
