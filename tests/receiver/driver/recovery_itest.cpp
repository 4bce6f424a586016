// SPDX-License-Identifier: MIT
// Stalls, restarts, unplugging and teardown while the USB thread runs.
#include <string>

#include <gmock/gmock.h>
#include <libusb.h>

#include "driver_fixture.h"
#include "scoped_env.h"

using namespace drivertest;

// Adds a recorded stream to the emulated receiver. The sink and the event list are members because
// callbacks write to them until the device is closed, and the base TearDown closes it before
// members are destroyed.
class Recovery : public EmulatedReceiver {
protected:
    // Opens the receiver and returns once more than 12,600 pairs (50 blocks) have arrived, so that
    // a fault set afterwards hits a running stream. `limit` is the number of restarts tried before
    // the stream is left failed.
    void startStream(uint32_t watchdogMs, uint32_t limit) {
        open();
        // Registered before the start so that no event of the stream is missed.
        msi_set_event_callback(m_dev, Events::callback, &m_events);
        ASSERT_EQ(msi_set_watchdog(m_dev, watchdogMs, limit), MSI_OK);
        ASSERT_EQ(msi_start_rx(m_dev, Sink::callback, &m_sink), MSI_OK);
        ASSERT_TRUE(waitFor([&] { return m_sink.pairs.load() > 50 * 252; }));
    }

    Sink m_sink;
    Events m_events;
};

TEST_F(Recovery, StallIsRestartedAndRecovers) {
    startStream(200, 5);
    // The first restart clears this stall, so exactly one stall and one recovery are expected.
    msiemu::stall(m_id, /*untilRestart=*/true);
    ASSERT_TRUE(waitFor([&] { return m_events.contains(MSI_EVENT_RECOVERED); }));
    EXPECT_EQ(m_events.snapshot(), (std::vector<int>{MSI_EVENT_STALL, MSI_EVENT_RECOVERED}));
    // Each state was read inside its event's callback, so the two lists match entry by entry: the
    // device is already restarting when the stall is announced.
    EXPECT_EQ(m_events.statesSeen(), (std::vector<int>{MSI_STATE_RESTARTING, MSI_STATE_STREAMING}));
    EXPECT_EQ(msi_get_state(m_dev), MSI_STATE_STREAMING);
    // The block counters begin again after the restart.
    ASSERT_TRUE(waitFor([&] { return stats().startup_blocks == 33 && stats().samples > 0; }));
    // Stalls and restarts keep their counts over the restart, unlike the block counters.
    msi_stats_t s = stats();
    EXPECT_EQ(s.stalls, 1u);
    EXPECT_EQ(s.restarts, 1u);
    EXPECT_EQ(s.samples_lost, 0u);
    // One command from msi_start_rx and one from the restart.
    EXPECT_EQ(msiemu::state(m_id).startCommands, 2u);
    EXPECT_EQ(msi_stop_rx(m_dev), MSI_OK);
    EXPECT_EQ(msi_get_state(m_dev), MSI_STATE_IDLE);
}

// With a limit of 2 the sequence is stall, restart, stall, restart, stall, failed. The third stall
// is counted but announced as FAILED, so there are three stalls and only two STALL events.
TEST_F(Recovery, StallThatPersistsFailsAtTheLimit) {
    startStream(200, 2);
    msiemu::stall(m_id, /*untilRestart=*/false);
    ASSERT_TRUE(waitFor([&] { return msi_get_state(m_dev) == MSI_STATE_FAILED; }));
    EXPECT_EQ(m_events.snapshot(),
              (std::vector<int>{MSI_EVENT_STALL, MSI_EVENT_STALL, MSI_EVENT_FAILED}));
    EXPECT_EQ(m_events.statesSeen(),
              (std::vector<int>{MSI_STATE_RESTARTING, MSI_STATE_RESTARTING, MSI_STATE_FAILED}));
    msi_stats_t s = stats();
    EXPECT_EQ(s.stalls, 3u);
    // Two restarts were sent, but a restart that brings no samples back is not counted.
    EXPECT_EQ(s.restarts, 0u);
    // The first start plus the two restart attempts.
    EXPECT_EQ(msiemu::state(m_id).startCommands, 3u);
    // Stopping is also the way out of the failed state: it leads back to idle.
    EXPECT_EQ(msi_stop_rx(m_dev), MSI_OK);
    EXPECT_EQ(msi_get_state(m_dev), MSI_STATE_IDLE);
    EXPECT_FALSE(msiemu::state(m_id).streaming);
}

// A receiver whose registers stop answering cannot be restarted: each attempt fails and the
// stream is left failed at the limit; stopping still works once it answers again.
TEST_F(Recovery, RestartsThatFailEndInFailed) {
    startStream(200, 2);
    msiemu::Faults deaf;
    // More failures than the restarts can use up, so no register write gets through until the
    // faults are cleared.
    deaf.failControlTransfers = 1'000'000;
    msiemu::setFaults(m_id, deaf);
    msiemu::stall(m_id, /*untilRestart=*/true);
    ASSERT_TRUE(waitFor([&] { return msi_get_state(m_dev) == MSI_STATE_FAILED; }));
    EXPECT_EQ(stats().stalls, 3u);
    EXPECT_EQ(stats().restarts, 0u);
    // Only the original start got through. This stall would have ended with a restart, but none
    // reached the receiver.
    EXPECT_EQ(msiemu::state(m_id).startCommands, 1u);
    msiemu::setFaults(m_id, {});
    EXPECT_EQ(msi_stop_rx(m_dev), MSI_OK);
    EXPECT_EQ(msi_get_state(m_dev), MSI_STATE_IDLE);
}

TEST_F(Recovery, DiagnosticLog) {
    // The variable and the stderr capture both come before the open, so the lines written as the
    // stream starts are in the log too.
    testsupport::ScopedEnv debug("MSI_DEBUG", "1");
    ::testing::internal::CaptureStderr();
    startStream(200, 5);
    msiemu::stall(m_id, /*untilRestart=*/true);
    ASSERT_TRUE(waitFor([&] { return m_events.contains(MSI_EVENT_RECOVERED); }));
    EXPECT_EQ(msi_stop_rx(m_dev), MSI_OK);
    std::string log = ::testing::internal::GetCapturedStderr();
    // Whether the real-time policy is granted depends on the machine's permissions, so either
    // answer passes.
    EXPECT_THAT(log, ::testing::ContainsRegex(
                         "\\[msi2500\\] USB thread: policy SCHED_FIFO [0-9]+, real-time policy "
                         "(on|refused)\n"));
    EXPECT_THAT(log,
                ::testing::HasSubstr("[msi2500] event: stall\n[msi2500] restart 1/5: success\n"));
    EXPECT_THAT(log, ::testing::HasSubstr("[msi2500] event: recovered\n"));
}

TEST_F(Recovery, WatchdogOffNeverRestarts) {
    startStream(0, 5);
    // 50 ms is out of range while streaming too, and the refused call must leave the watchdog off:
    // the stall below goes uncounted.
    EXPECT_EQ(msi_set_watchdog(m_dev, 50, 5), MSI_ERR_RANGE);
    msiemu::stall(m_id, false);
    // Twice the 200 ms period with which the other tests detect a stall.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(stats().stalls, 0u);
    EXPECT_EQ(msi_get_state(m_dev), MSI_STATE_STREAMING);
    EXPECT_EQ(msi_stop_rx(m_dev), MSI_OK);
}

TEST_F(Recovery, UnplugWhileStreaming) {
    startStream(1000, 5);
    msiemu::unplug(m_id);
    ASSERT_TRUE(waitFor([&] { return msi_get_state(m_dev) == MSI_STATE_DISCONNECTED; }));
    // The unplug is announced as itself, with no stall or restart attempt before it.
    EXPECT_EQ(m_events.snapshot(), (std::vector<int>{MSI_EVENT_DISCONNECTED}));
    EXPECT_EQ(m_events.statesSeen(), (std::vector<int>{MSI_STATE_DISCONNECTED}));
    EXPECT_EQ(msi_stop_rx(m_dev), MSI_OK);
    // Unlike a failed stream, a disconnected one does not return to idle on stop, and the handle
    // cannot be started again.
    EXPECT_EQ(msi_get_state(m_dev), MSI_STATE_DISCONNECTED);
    EXPECT_EQ(msi_start_rx(m_dev, nullptr, nullptr), MSI_ERR_DISCONNECTED);
    msi_close(m_dev);
    // Cleared so that TearDown does not close the handle a second time.
    m_dev = nullptr;
    // Nothing was sent to the receiver once it had gone.
    for (const auto& c : msiemu::controlLog(m_id)) {
        EXPECT_NE(c.result, LIBUSB_ERROR_NO_DEVICE) << "request " << int(c.request);
    }
}

// Transfers that libusb never gives back after a cancel stay allocated: stop and close must
// neither free nor resubmit them while they can still complete.
TEST_F(Recovery, TransfersLeftInFlightAreNeverReused) {
    startStream(1000, 5);
    msiemu::Faults stuck;
    stuck.cancelsNeverComplete = true;
    msiemu::setFaults(m_id, stuck);
    ASSERT_EQ(msi_stop_rx(m_dev), MSI_OK);  // the drain gives up after 2 s
    EXPECT_GT(msiemu::transfersInFlight(), 0);
    EXPECT_EQ(msiemu::misuses(), 0);

    // Cancels complete again from here on, so the second stream can be drained normally.
    msiemu::setFaults(m_id, {});
    // A fresh sink counts from zero, so the wait below sees only the second stream's pairs.
    Sink again;
    ASSERT_EQ(msi_start_rx(m_dev, Sink::callback, &again), MSI_OK);
    ASSERT_TRUE(waitFor([&] { return again.pairs.load() > 200 * 252; }));
    EXPECT_EQ(msi_stop_rx(m_dev), MSI_OK);
    EXPECT_EQ(msiemu::misuses(), 0);
    msi_close(m_dev);
    m_dev = nullptr;
    // Closing also collects the transfers the first stop had left behind.
    EXPECT_EQ(msiemu::transfersInFlight(), 0);
}

TEST_F(Recovery, StartStopCloseCycles) {
    open();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        Sink sink;
        ASSERT_EQ(msi_start_rx(m_dev, Sink::callback, &sink), MSI_OK);
        ASSERT_TRUE(waitFor([&] { return sink.pairs.load() > 40 * 252; }));
        ASSERT_EQ(msi_stop_rx(m_dev), MSI_OK);
        // Stopping an idle receiver is allowed and changes nothing.
        EXPECT_EQ(msi_stop_rx(m_dev), MSI_OK);
        EXPECT_EQ(msiemu::transfersInFlight(), 0);
    }
    // Closing a streaming receiver stops it first.
    Sink sink;
    ASSERT_EQ(msi_start_rx(m_dev, Sink::callback, &sink), MSI_OK);
    ASSERT_TRUE(waitFor([&] { return sink.pairs.load() > 40 * 252; }));
    // The sink is still in scope here, as the USB thread may call it until the close has stopped
    // the stream.
    msi_close(m_dev);
    m_dev = nullptr;
    EXPECT_FALSE(msiemu::state(m_id).streaming);
    EXPECT_FALSE(msiemu::state(m_id).claimed);
}
