// SPDX-License-Identifier: MIT
// Scene files of the emulated receiver: what they declare, timed actions, and clear errors.
#include <fstream>

#include "driver_fixture.h"
#include "scoped_env.h"

using namespace drivertest;

namespace {

// Writes to the same name each time, so a second call in one directory replaces the first scene.
// The temporary stream is closed at the end of its statement, which puts the text on disk before
// the path is handed to the loader.
std::string write(const testsupport::TempDir& dir, const std::string& text) {
    std::string path = dir.file("scene.txt");
    std::ofstream(path) << text;
    return path;
}

}  // namespace

// Declares three devices of which two are receivers: the plain `device` line must not be listed.
// The `after` line then takes one receiver away, with no call from the test.
TEST(SceneFile, DeclaresReceiversAndTimedUnplug) {
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(msiemu::loadSceneFile(write(dir,
                                            "# two receivers\n"
                                            "device bus=1 address=2 ports=1\n"
                                            "receiver bus=20 address=5 ports=1.3\n"
                                            "tone freq=100100000 level=-80\n"
                                            "receiver bus=20 address=6 ports=2  # second\n"
                                            "noise level=-100\n"
                                            "after seconds=0.2 action=unplug\n"),
                                      &error))
        << error;
    // Room for four, so that a wrongly listed third device would show in the count.
    msi_device_info_t info[4]{};
    ASSERT_EQ(msi_list_devices(info, 4), 2);
    EXPECT_STREQ(info[0].path, "20-1.3");
    EXPECT_STREQ(info[1].path, "20-2");
    // With no array to fill, the call still returns the number of receivers, which drops from 2 to
    // 1 once the timed unplug has happened.
    EXPECT_TRUE(waitFor([] { return msi_list_devices(nullptr, 0) == 1; }));
}

// The timed counter jumps reach the driver as a resync and as lost samples.
TEST(SceneFile, TimedCounterJumps) {
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(msiemu::loadSceneFile(write(dir,
                                            "receiver bus=20 address=5 ports=1\n"
                                            "noise level=-100\n"
                                            "after seconds=0.3 action=jumpback\n"
                                            "after seconds=0.6 action=skip\n"),
                                      &error))
        << error;
    msi_device_t* dev = nullptr;
    ASSERT_EQ(msi_open(&dev, 0), MSI_OK);
    // The statistics are kept without a receive callback, and they are all this test reads.
    ASSERT_EQ(msi_start_rx(dev, nullptr, nullptr), MSI_OK);
    msi_stats_t stats{};
    // Fills the outer `stats`, so the checks below look at the same reading that ended the wait.
    EXPECT_TRUE(waitFor([&] {
        msi_get_stats(dev, &stats);
        return stats.resyncs >= 1 && stats.gap_events >= 1;
    }));
    // Exactly one of each: the jump back must count only as a resync and the skip only as a gap,
    // although both disturb the same block counter.
    EXPECT_EQ(stats.resyncs, 1u);
    EXPECT_EQ(stats.gap_events, 1u);
    EXPECT_EQ(msi_stop_rx(dev), MSI_OK);
    msi_close(dev);
}

// Checks that a bad scene is refused with a message naming the line at fault. Only a part of the
// message is compared, because the whole text can also hold the temporary path.
TEST(SceneFile, BadLinesAreNamed) {
    struct Row {
        const char* name;
        const char* text;
        const char* message;
    };
    const Row rows[] = {
        {"missing_file",           nullptr,                                      "cannot read scene file"          },
        {"source_before_receiver", "tone freq=1e8\n",                            ":1: \"tone\" before any receiver"},
        {"not_key_value",          "receiver bus=1\nnoise -90\n",                ":2: expected key=value"          },
        {"bad_number",             "receiver bus=1\ntone freq=abc level=-60\n",  ":2: tone needs"                  },
        {"bus_out_of_range",       "receiver bus=300\n",                         ":1: bad bus or address"          },
        {"bad_ports",              "receiver ports=1..3\n",                      ":1: bad port chain"              },
        {"unknown",                "receiver\nwobble x=1\n",                     ":2: unknown statement \"wobble\""},
        {"bad_action",             "receiver\nafter seconds=1 action=explode\n", ":2: after needs"                 },
    };
    testsupport::TempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A null text stands for a missing file: "absent.txt" is never written, while the other
        // rows overwrite "scene.txt" in turn.
        std::string path = row.text ? write(dir, row.text) : dir.file("absent.txt");
        // Declared inside the loop so that a message from an earlier row cannot satisfy a later
        // one.
        std::string error;
        EXPECT_FALSE(msiemu::loadSceneFile(path, &error));
        // On a mismatch the full message is printed, as the row holds only a fragment of it.
        EXPECT_NE(error.find(row.message), std::string::npos) << error;
    }
}
