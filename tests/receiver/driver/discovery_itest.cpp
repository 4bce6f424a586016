// SPDX-License-Identifier: MIT
// Listing receivers, their paths, opening (with the probe, reset and retry) and closing.
#include <cstring>
#include <string>

#include <libusb.h>

#include "driver_fixture.h"
#include "scoped_env.h"

using namespace drivertest;
using RegWrite = std::pair<uint8_t, uint32_t>;

namespace {

// Only the place on the bus is set; the other fields keep their defaults, and the listing test
// shows that such a device counts as a receiver. Several devices may share address 4 on one bus
// here, so the port chain is what tells them apart.
msiemu::DeviceSpec at(uint8_t bus, std::vector<uint8_t> ports, uint8_t address = 4) {
    msiemu::DeviceSpec spec;
    spec.bus = bus;
    spec.address = address;
    spec.ports = std::move(ports);
    return spec;
}

}  // namespace

// A path is the bus number, a dash, then the port chain joined by dots; without a port chain it is
// the bus number alone. The eight-port row fills the limit exactly: "255-" is 4 characters, seven
// ports of 3 digits are 21 and six dots are 6, which makes 31. The eighth port is dropped whole,
// not cut to the digits that fit.
TEST(Listing, PathsAndForeignDevices) {
    struct Row {
        const char* name;
        uint8_t bus;
        std::vector<uint8_t> ports;
        const char* path;
    };
    const Row rows[] = {
        {"two_ports",        20, {1, 3},                                   "20-1.3"},
        {"no_port_chain",    5,  {},                                       "5"     },
        {"eight_wide_ports",
         255,                    {255, 254, 253, 252, 251, 250, 249, 248},
         "255-255.254.253.252.251.250.249"                                         }, // a further ".248" would pass 31 characters
        {"single_port",      1,  {2},                                      "1-2"   },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        msiemu::reset();
        msiemu::DeviceSpec mouse = at(1, {4});
        mouse.vid = 0x046D;
        mouse.pid = 0xC52B;
        // Added before the receiver, so a listing that failed to filter by vendor and product id
        // would return 2 and put this device in the first entry.
        msiemu::addDevice(mouse);  // listed by libusb, not a receiver
        msiemu::addDevice(at(row.bus, row.ports, 9));
        msi_device_info_t info[2]{};
        ASSERT_EQ(msi_list_devices(info, 2), 1);
        EXPECT_STREQ(info[0].path, row.path);
        EXPECT_LE(std::strlen(info[0].path), 31u);
        EXPECT_EQ(info[0].bus, row.bus);
        EXPECT_EQ(info[0].address, 9);
        EXPECT_EQ(info[0].vid, 0x1DF7);
        EXPECT_EQ(info[0].pid, 0x2500);
    }
}

TEST(Listing, CountsBeyondCapacity) {
    msiemu::reset();
    for (uint8_t port = 1; port <= 3; ++port) {
        msiemu::addDevice(at(2, {port}));
    }
    msi_device_info_t info[3]{};
    // The array has three entries but the call is told of two, so this marker shows whether the
    // listing writes past the capacity it was given.
    std::strcpy(info[2].path, "untouched");
    // The result is the number of receivers found, not the number written: 3 here with 2 entries
    // filled. A caller must limit its loop to its own capacity.
    EXPECT_EQ(msi_list_devices(info, 2), 3);
    EXPECT_STREQ(info[0].path, "2-1");
    EXPECT_STREQ(info[1].path, "2-2");
    EXPECT_STREQ(info[2].path, "untouched");
    EXPECT_EQ(msi_list_devices(nullptr, 0), 3);
    EXPECT_EQ(msi_device_count(), 3);
}

TEST(Open, NoReceiverOrBadIndex) {
    msiemu::reset();
    // A non-null marker that is never dereferenced; it makes visible that a failed open sets the
    // handle to null instead of leaving it alone.
    msi_device_t* dev = reinterpret_cast<msi_device_t*>(0x1);
    EXPECT_EQ(msi_list_devices(nullptr, 0), 0);
    EXPECT_EQ(msi_open(&dev, 0), MSI_ERR_NOT_FOUND);
    EXPECT_EQ(dev, nullptr);
    // No receiver is present, so index 0 would give the not-found error; getting the range error
    // shows that the null output pointer takes precedence.
    EXPECT_EQ(msi_open(nullptr, 0), MSI_ERR_RANGE);

    msiemu::addDevice(at(3, {1}));
    dev = reinterpret_cast<msi_device_t*>(0x1);
    // With one receiver the only valid index is 0, so 1 is the first value past the end.
    EXPECT_EQ(msi_open(&dev, 1), MSI_ERR_NOT_FOUND);
    EXPECT_EQ(dev, nullptr);
    EXPECT_EQ(msi_open_path(&dev, "3-2"), MSI_ERR_NOT_FOUND);
    EXPECT_EQ(msi_open_path(&dev, nullptr), MSI_ERR_RANGE);
    EXPECT_EQ(msiemu::misuses(), 0);
}

TEST(Open, ByPathPicksThatReceiver) {
    msiemu::reset();
    int first = msiemu::addDevice(at(3, {1}));
    int second = msiemu::addDevice(at(3, {2}));
    msi_device_t* dev = nullptr;
    // The target is the second receiver added, so an open that ignored the path and took index 0
    // would show up in the handle counts below.
    ASSERT_EQ(msi_open_path(&dev, "3-2"), MSI_OK);
    msi_device_info_t info{};
    ASSERT_EQ(msi_get_device_info(dev, &info), MSI_OK);
    EXPECT_STREQ(info.path, "3-2");
    EXPECT_EQ(msiemu::state(second).openHandles, 1);
    EXPECT_EQ(msiemu::state(first).openHandles, 0);
    msi_close(dev);
    EXPECT_EQ(msiemu::state(second).openHandles, 0);
    EXPECT_FALSE(msiemu::state(second).claimed);
}

TEST(Open, ReceiverInUseIsAccessDenied) {
    const int errors[] = {LIBUSB_ERROR_BUSY, LIBUSB_ERROR_ACCESS};
    for (int error : errors) {
        SCOPED_TRACE(error);
        msiemu::reset();
        int id = msiemu::addDevice(at(1, {1}));
        msiemu::Faults f;
        // The claim comes after the USB handle has been opened, so this failure path has to close
        // that handle again. Both libusb errors map to the same access error.
        f.claimError = error;
        msiemu::setFaults(id, f);
        msi_device_t* dev = reinterpret_cast<msi_device_t*>(0x1);
        EXPECT_EQ(msi_open(&dev, 0), MSI_ERR_ACCESS);
        EXPECT_EQ(dev, nullptr);
        EXPECT_EQ(msiemu::state(id).openHandles, 0);  // nothing left open
    }
    // A second open of a receiver that is already open here finds the interface claimed.
    msiemu::reset();
    msiemu::addDevice(at(1, {1}));
    msi_device_t* first = nullptr;
    msi_device_t* second = nullptr;
    ASSERT_EQ(msi_open(&first, 0), MSI_OK);
    EXPECT_EQ(msi_open(&second, 0), MSI_ERR_ACCESS);
    msi_close(first);
    EXPECT_EQ(msiemu::misuses(), 0);
}

TEST(Open, RegisterWritesAndWireFormat) {
    msiemu::reset();
    int id = msiemu::addDevice(at(1, {1}));
    msi_device_t* dev = nullptr;
    ASSERT_EQ(msi_open(&dev, 0), MSI_OK);
    // Probe of the control endpoint, then the tuner at rest; nothing else until a start.
    EXPECT_EQ(msiemu::registerWrites(id), (std::vector<RegWrite>{
                                              {3, 0x010000},
                                              {9, 0       }
    }));
    for (const auto& c : msiemu::controlLog(id)) {
        // 0x40 is a vendor request from host to device. With a length of 0 there is no data stage,
        // so register number and value travel in the setup packet's value and index fields.
        EXPECT_EQ(c.requestType, 0x40);
        EXPECT_EQ(c.request, 0x41);
        EXPECT_EQ(c.length, 0);
    }
    // For the first write, register 3 is the low byte of the value field, and the index field
    // holds the register value shifted down by 8 bits: 0x010000 becomes 0x0100.
    EXPECT_EQ(msiemu::controlLog(id)[0].value, 0x0003);
    EXPECT_EQ(msiemu::controlLog(id)[0].index, 0x0100);
    EXPECT_EQ(msi_get_sample_rate(dev), 2'048'000u);
    EXPECT_EQ(msi_get_format(dev), 1u);
    EXPECT_EQ(msi_get_frequency(dev), 100'000'000u);
    EXPECT_EQ(msi_get_gain(dev), 50);
    EXPECT_EQ(msi_get_bandwidth(dev), 1'536'000u);
    EXPECT_EQ(msi_get_state(dev), MSI_STATE_IDLE);
    float rms = 0, peak = 0;
    msi_get_level(dev, &rms, &peak);
    EXPECT_EQ(rms, -120.0f);
    EXPECT_EQ(peak, -120.0f);

    // Emptying the log here leaves only what closing sends: a single write that puts the tuner
    // back to rest.
    msiemu::clearControlLog(id);
    msi_close(dev);
    EXPECT_EQ(msiemu::registerWrites(id), (std::vector<RegWrite>{
                                              {9, 0}
    }));
    EXPECT_FALSE(msiemu::state(id).claimed);
    EXPECT_EQ(msiemu::misuses(), 0);
}

// A receiver that ignores its first register write is reset once; one that still fails is given
// a second complete open after a second; a third failure is final.
TEST(Open, ProbeResetRetryLadder) {
    struct Row {
        const char* name;
        int failingControls;
        int failingResets;
        int result;
        uint64_t resets;  // successful resets seen by the receiver
    };
    // In the third row the first write fails, the reset works, the repeated write fails too, and
    // the second open succeeds: one reset. In the fourth the reset itself fails, so the second
    // open succeeds with none counted. In the last, four failures use up two writes in each of the
    // two opens, with one reset in each.
    const Row rows[] = {
        {"answers_at_once",        0, 0, MSI_OK,      0},
        {"answers_after_reset",    1, 0, MSI_OK,      1},
        {"answers_on_second_open", 2, 0, MSI_OK,      1},
        {"reset_fails_then_opens", 1, 1, MSI_OK,      0},
        {"never_answers",          4, 0, MSI_ERR_USB, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        msiemu::reset();
        int id = msiemu::addDevice(at(1, {1}));
        msiemu::Faults f;
        f.failControlTransfers = row.failingControls;
        f.failResets = row.failingResets;
        msiemu::setFaults(id, f);
        msi_device_t* dev = nullptr;
        EXPECT_EQ(msi_open(&dev, 0), row.result);
        EXPECT_EQ(msiemu::state(id).resets, row.resets);
        if (row.result == MSI_OK) {
            ASSERT_NE(dev, nullptr);
            auto writes = msiemu::registerWrites(id);
            // Only a lower bound and the last write are checked, so the row's number of probe
            // attempts does not matter, but the tuner must end at rest.
            ASSERT_GE(writes.size(), 2u);
            EXPECT_EQ(writes.back(), (RegWrite{9, 0}));
            EXPECT_EQ(msiemu::state(id).openHandles, 1);
            msi_close(dev);
        } else {
            EXPECT_EQ(dev, nullptr);
        }
        // Holds for both branches: after a successful open it is the close that releases the
        // handle and interface, after a failed one the open itself.
        EXPECT_EQ(msiemu::state(id).openHandles, 0);
        EXPECT_FALSE(msiemu::state(id).claimed);
    }
    EXPECT_EQ(msiemu::misuses(), 0);
}

TEST(Open, ResetIsLogged) {
    msiemu::reset();
    int id = msiemu::addDevice(at(1, {1}));
    msiemu::Faults f;
    f.failControlTransfers = 1;
    msiemu::setFaults(id, f);
    // Set before the open, because the expected lines are written while it runs.
    testsupport::ScopedEnv debug("MSI_DEBUG", "1");
    ::testing::internal::CaptureStderr();
    msi_device_t* dev = nullptr;
    ASSERT_EQ(msi_open(&dev, 0), MSI_OK);
    // Closing before the captured text is read puts its output under the exact comparison too, so
    // a clean close must log nothing.
    msi_close(dev);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[msi2500] write reg 03=010000 failed: LIBUSB_ERROR_PIPE\n"
              "[msi2500] control endpoint not responding, resetting device\n"
              "[msi2500] device recovered after reset\n");
}

TEST(Open, GoneBeforeOpenAndNullHandles) {
    msiemu::reset();
    int id = msiemu::addDevice(at(1, {1}));
    msiemu::Faults f;
    // The receiver is still listed but vanishes before it can be opened, which is reported as
    // disconnected, unlike an index that matches nothing.
    f.openError = LIBUSB_ERROR_NO_DEVICE;
    msiemu::setFaults(id, f);
    msi_device_t* dev = nullptr;
    EXPECT_EQ(msi_open(&dev, 0), MSI_ERR_DISCONNECTED);
    EXPECT_EQ(dev, nullptr);
    msi_close(nullptr);
    msi_device_info_t info{};
    EXPECT_EQ(msi_get_device_info(nullptr, &info), MSI_ERR_RANGE);
}
