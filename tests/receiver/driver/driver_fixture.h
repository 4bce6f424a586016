// SPDX-License-Identifier: MIT
// Shared pieces of the driver tests: an emulated bus with one receiver, a receive callback that
// checks what it is given, and waiting for a condition with a generous limit.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "msi2500.h"
#include "msi_emulator.h"

namespace drivertest {

// Polls `done` every 5 ms for up to `limit`; returns its last value. Time limits here only keep
// a broken build from hanging: they are generous, never a measurement.
inline bool waitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Receives samples on the USB thread and keeps what the tests look at.
struct Sink {
    std::atomic<uint64_t> pairs{0};
    std::atomic<uint64_t> calls{0};
    std::atomic<uint64_t> oddSizedCalls{0};  // not a whole number of blocks
    std::atomic<uint64_t> markedPairs{0};    // pairs sampled before the tuner settled
    uint32_t pairsPerBlock = 252;

    static void callback(const int16_t* iq, size_t n, void* user) {
        auto* self = static_cast<Sink*>(user);
        self->pairs += n;
        self->calls += 1;
        if (n % self->pairsPerBlock != 0) {
            self->oddSizedCalls += 1;
        }
        uint64_t marked = 0;
        for (size_t k = 0; k < n; ++k) {
            marked +=
                iq[2 * k] == msiemu::kUnsettledMarker && iq[2 * k + 1] == msiemu::kUnsettledMarker;
        }
        self->markedPairs += marked;
    }
};

// Records stream events in order.
struct Events {
    std::mutex m;
    std::vector<int> list;
    std::vector<int> states;  // the device state seen by each event

    static void callback(msi_device_t* dev, int event, void* user) {
        auto* self = static_cast<Events*>(user);
        std::lock_guard lock(self->m);
        self->list.push_back(event);
        self->states.push_back(msi_get_state(dev));
    }
    std::vector<int> snapshot() {
        std::lock_guard lock(m);
        return list;
    }
    std::vector<int> statesSeen() {
        std::lock_guard lock(m);
        return states;
    }
    bool contains(int event) {
        auto l = snapshot();
        return std::find(l.begin(), l.end(), event) != l.end();
    }
};

// One receiver at 20-1.3 with a tone 100 kHz above the default tuning.
class EmulatedReceiver : public ::testing::Test {
protected:
    void SetUp() override {
        msiemu::reset();
        msiemu::DeviceSpec spec;
        spec.bus = 20;
        spec.address = 7;
        spec.ports = {1, 3};
        m_id = msiemu::addDevice(spec);
        msiemu::Scene scene;
        scene.sources.push_back(msiemu::makeTone(100'100'000.0, -80.0));
        msiemu::setScene(m_id, scene);
    }
    void TearDown() override {
        if (m_dev) {
            msi_close(m_dev);
        }
        EXPECT_EQ(msiemu::misuses(), 0);
        EXPECT_EQ(msiemu::transfersInFlight(), 0);
    }

    void open() {
        ASSERT_EQ(msi_open(&m_dev, 0), MSI_OK);
        ASSERT_NE(m_dev, nullptr);
    }

    msi_stats_t stats() {
        msi_stats_t s{};
        msi_get_stats(m_dev, &s);
        return s;
    }

    int m_id = 0;
    msi_device_t* m_dev = nullptr;
};

}  // namespace drivertest
