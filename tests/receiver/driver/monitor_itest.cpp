// SPDX-License-Identifier: MIT
// The hot-plug monitor in both modes: libusb notification and polling.
#include <mutex>
#include <string>

#include "driver_fixture.h"
#include "scoped_env.h"

using namespace drivertest;

namespace {

// One callback's direction and port path. The path is copied into a string of its own, so a report
// can still be read after the callback has returned. The defaulted comparison lets whole lists be
// checked at once.
struct Report {
    int arrived;
    std::string path;
    bool operator==(const Report&) const = default;
};

// Found by GoogleTest through argument-dependent lookup, so it has to stay in the same namespace
// as Report. A failed comparison then prints "+20-1.3" or "-20-1.3".
void PrintTo(const Report& r, std::ostream* os) {
    *os << (r.arrived ? "+" : "-") << r.path;
}

// Collects reports for the test thread to poll. Entries are only ever appended, so a wait for a
// minimum size cannot miss a report that came early.
struct Reports {
    std::mutex m;
    std::vector<Report> list;

    // `user` must be the Reports object given to msi_monitor_start, and it has to outlive the
    // monitor.
    static void callback(int arrived, const msi_device_info_t* info, void* user) {
        auto* self = static_cast<Reports*>(user);
        std::lock_guard lock(self->m);
        self->list.push_back({arrived, info->path});
    }
    std::vector<Report> snapshot() {
        std::lock_guard lock(m);
        return list;
    }
    // Locks through snapshot(), so it must not be called with `m` held: std::mutex is not
    // recursive.
    size_t size() { return snapshot().size(); }
};

// `ports` must not be empty, since the last one also forms the address: {1, 3} gives 13, {2} gives
// 12.
msiemu::DeviceSpec at(uint8_t bus, std::vector<uint8_t> ports) {
    msiemu::DeviceSpec spec;
    spec.bus = bus;
    // Has to come before the next line, which moves `ports` away.
    spec.address = static_cast<uint8_t>(10 + ports.back());
    spec.ports = std::move(ports);
    return spec;
}

}  // namespace

// Runs each test once per mode: true leaves libusb notification available, false forces polling
// through the environment.
class Monitor : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        msiemu::reset();
        // Set here so that the variable is in place before a test body starts its monitor.
        if (!GetParam()) {
            m_polling.emplace("MSI_NO_HOTPLUG", "1");
        }
    }
    std::optional<testsupport::ScopedEnv> m_polling;
};

TEST_P(Monitor, ReportsArrivalsDeparturesAndMoves) {
    int first = msiemu::addDevice(at(20, {1, 3}));
    msiemu::DeviceSpec mouse = at(1, {4});
    // Another vendor's device: "1-4" must not turn up among the reports.
    mouse.vid = 0x046D;
    msiemu::addDevice(mouse);

    Reports reports;
    msi_monitor_t* mon = nullptr;
    ASSERT_EQ(msi_monitor_start(&mon, Reports::callback, &reports), MSI_OK);
    ASSERT_NE(mon, nullptr);
    if (GetParam()) {
        // Receivers already attached are reported during the start itself.
        EXPECT_EQ(reports.snapshot(), (std::vector<Report>{
                                          {1, "20-1.3"}
        }));
    }
    ASSERT_TRUE(waitFor([&] { return reports.size() >= 1; }));

    // Each change waits for its report before the next one is made, so the expected order does not
    // depend on how one poll would group several changes.
    int second = msiemu::addDevice(at(20, {2}));
    ASSERT_TRUE(waitFor([&] { return reports.size() >= 2; }));
    msiemu::unplug(first);
    ASSERT_TRUE(waitFor([&] { return reports.size() >= 3; }));
    // A move counts as two reports, the old path leaving and the new one arriving, so the wait
    // goes from 3 to 5.
    msiemu::move(second, at(21, {5}));
    ASSERT_TRUE(waitFor([&] { return reports.size() >= 5; }));
    // Gives a surplus or repeated report time to arrive; the exact comparison below would then
    // fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    msi_monitor_stop(mon);

    const std::vector<Report> expected = {
        {1, "20-1.3"},
        {1, "20-2"  },
        {0, "20-1.3"},
        {0, "20-2"  },
        {1, "21-5"  }
    };
    EXPECT_EQ(reports.snapshot(), expected);
}

TEST_P(Monitor, ArgumentsAndQuietBus) {
    Reports reports;
    // A recognisable value that is never dereferenced: it shows that a refused start does not
    // write to the handle.
    msi_monitor_t* mon = reinterpret_cast<msi_monitor_t*>(0x1);
    EXPECT_EQ(msi_monitor_start(&mon, nullptr, nullptr), MSI_ERR_RANGE);
    EXPECT_EQ(mon, reinterpret_cast<msi_monitor_t*>(0x1));  // untouched
    EXPECT_EQ(msi_monitor_start(nullptr, Reports::callback, &reports), MSI_ERR_RANGE);
    ASSERT_EQ(msi_monitor_start(&mon, Reports::callback, &reports), MSI_OK);
    // The bus was emptied in SetUp, so neither mode has anything to report.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    msi_monitor_stop(mon);
    msi_monitor_stop(nullptr);
    EXPECT_TRUE(reports.snapshot().empty());
}

// An open, streaming receiver and a monitor do not disturb each other; unplugging it ends the
// stream and is reported.
TEST_P(Monitor, UnplugWhileStreamingIsReported) {
    int id = msiemu::addDevice(at(20, {1, 3}));
    Reports reports;
    msi_monitor_t* mon = nullptr;
    ASSERT_EQ(msi_monitor_start(&mon, Reports::callback, &reports), MSI_OK);
    msi_device_t* dev = nullptr;
    ASSERT_EQ(msi_open(&dev, 0), MSI_OK);
    Sink sink;
    ASSERT_EQ(msi_start_rx(dev, Sink::callback, &sink), MSI_OK);
    // 40 blocks of 252 pairs, 10,080 in all, show that the stream is running before the unplug.
    ASSERT_TRUE(waitFor([&] { return sink.pairs.load() > 40 * 252; }));
    msiemu::unplug(id);
    // The stream's state and the monitor's report are awaited separately, as neither has to come
    // first.
    ASSERT_TRUE(waitFor([&] { return msi_get_state(dev) == MSI_STATE_DISCONNECTED; }));
    ASSERT_TRUE(waitFor([&] { return reports.size() >= 2; }));
    msi_close(dev);
    msi_monitor_stop(mon);
    EXPECT_EQ(reports.snapshot(), (std::vector<Report>{
                                      {1, "20-1.3"},
                                      {0, "20-1.3"}
    }));
    EXPECT_EQ(msiemu::misuses(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, Monitor, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "hotplug" : "polling"; });

TEST(MonitorPolling, TracksSixteenReceivers) {
    msiemu::reset();
    testsupport::ScopedEnv polling("MSI_NO_HOTPLUG", "1");
    // Two receivers more than the monitor tracks: ports 17 and 18 must go unreported.
    for (uint8_t port = 1; port <= 18; ++port) {
        msiemu::addDevice(at(3, {port}));
    }
    Reports reports;
    msi_monitor_t* mon = nullptr;
    ASSERT_EQ(msi_monitor_start(&mon, Reports::callback, &reports), MSI_OK);
    ASSERT_TRUE(waitFor([&] { return reports.size() >= 16; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));  // a second poll changes nothing
    msi_monitor_stop(mon);
    auto list = reports.snapshot();
    ASSERT_EQ(list.size(), 16u);
    EXPECT_EQ(list.front(), (Report{1, "3-1"}));
    EXPECT_EQ(list.back(), (Report{1, "3-16"}));
}
