// SPDX-License-Identifier: MIT
// A program linked with the real driver library and the emulator (as the application's area
// tests are) talks to the emulated bus: the emulator's objects win over the system libusb.
#include <gtest/gtest.h>

#include "msi2500.h"
#include "msi_emulator.h"

TEST(Interpose, RealDriverLibrarySeesTheEmulatedBus) {
    msiemu::reset();
    msiemu::DeviceSpec spec;
    spec.bus = 7;
    spec.ports = {2, 4};
    msiemu::addDevice(spec);
    msi_device_info_t info{};
    ASSERT_EQ(msi_list_devices(&info, 1), 1);
    EXPECT_STREQ(info.path, "7-2.4");
    msi_device_t* dev = nullptr;
    ASSERT_EQ(msi_open(&dev, 0), MSI_OK);
    msi_close(dev);
    EXPECT_EQ(msiemu::misuses(), 0);
}
