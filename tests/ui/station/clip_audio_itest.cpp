// SPDX-License-Identifier: MIT
// A station's recording played for real: a WAV the fake station serves is fetched and decoded
// by FFmpeg and played into the sound server (the CI's PulseAudio null sink), and the row returns
// to its play symbol at the end.
#include <QToolButton>

#include "sound_server.h"
#include "station_ui_fixture.h"
#include "ui/station/clip_player.h"
#include "ui/station/clip_row.h"
#include "ui/station/station_recordings.h"

namespace {

using stationtest::waitFor;

using ClipAudioTest = StationUiTest;

TEST_F(ClipAudioTest, AWavClipPlaysToItsEnd) {
    if (!testsupport::findSoundServer()) {
        GTEST_SKIP() << "no sound server: run scripts/start-test-services.sh";
    }
    const PairedStation paired = pairedWithOneClip();
    StationRecordings recordings(store.get(), paired);
    ASSERT_TRUE(waitFor([&] { return recordings.rows().size() == 1; }));
    recordings.rows()[0]->playButton()->click();
    EXPECT_TRUE(recordings.rows()[0]->model().playing);
    ASSERT_TRUE(waitFor([&] { return !recordings.rows()[0]->model().playing; }, 10000))
        << "the clip never reached its end";
    EXPECT_EQ(station.requests("GET", "/clips/tone.wav").size() >= 1, true);
}

}  // namespace
