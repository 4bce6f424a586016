// SPDX-License-Identifier: MIT
// The busy spinners' clock: it turns only while a spinner is drawn, and stands still with
// animations off so screenshots repeat.
#include "ui/library/spinner_clock.h"

#include <set>

#include <gtest/gtest.h>

#include "library_test_support.h"
#include "ui/design/recording_dot.h"

using namespace librarytest;

namespace {

TEST(SpinnerClock, TurnsWhileDrawnAndStandsStillWithAnimationsOff) {
    uiTestApp();
    SpinnerClock* clock = SpinnerClock::shared();
    int ticks = 0;
    QObject::connect(clock, &SpinnerClock::ticked, clock, [&] { ++ticks; });

    RecordingDot::setAnimationsEnabled(true);
    // A spinner that keeps painting on every tick keeps the clock turning, step by step.
    std::set<int> steps;
    QObject painter;
    QObject::connect(clock, &SpinnerClock::ticked, &painter,
                     [&steps, clock] { steps.insert(clock->step()); });
    steps.insert(clock->step());
    EXPECT_TRUE(clock->running());
    ASSERT_TRUE(waitUntil([&] { return ticks >= 3; }, 3000));
    EXPECT_GE(steps.size(), 2u) << "three ticks of 0.1 s and the spinner has not moved";

    // Once nothing paints a spinner any more the clock stops by itself.
    QObject::disconnect(clock, nullptr, &painter, nullptr);
    EXPECT_TRUE(waitUntil([&] { return !clock->running(); }, 3000));

    RecordingDot::setAnimationsEnabled(false);
    EXPECT_EQ(clock->step(), 0);
    EXPECT_FALSE(clock->running());
    RecordingDot::setAnimationsEnabled(true);
}

}  // namespace
