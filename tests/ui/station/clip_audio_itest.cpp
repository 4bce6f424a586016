// SPDX-License-Identifier: MIT
// A station's recording played for real: a WAV the fake station serves is fetched and decoded
// by FFmpeg and played into the sound server (the CI's PulseAudio null sink), and the row returns
// to its play symbol at the end.
#include <QToolButton>

#include "sound_server.h"
#include "station_ui_fixture.h"
#include "tone_wav.h"
#include "ui/station/clip_player.h"
#include "ui/station/clip_row.h"
#include "ui/station/station_recordings.h"

namespace {

using fakestation::Scripted;
using stationtest::toneWav;
using stationtest::waitFor;

using ClipAudioTest = StationUiTest;

TEST_F(ClipAudioTest, AWavClipPlaysToItsEnd) {
    if (!testsupport::findSoundServer()) {
        GTEST_SKIP() << "no sound server: run scripts/start-test-services.sh";
    }
    makeStore();
    const PairedStation paired = pairedFake();
    station.setClips(
        R"({"clips":[{"file":"tone.wav","start":1710000000,"duration":0.4,"freq":145500000,)"
        R"("bandName":"2 m","mode":"NFM","state":1,"text":"tone"}]})");
    station.always("GET /clips/tone.wav", Scripted(200, toneWav(), "audio/wav"));
    StationRecordings recordings(store.get(), paired);
    ASSERT_TRUE(waitFor([&] { return recordings.rows().size() == 1; }));
    recordings.rows()[0]->playButton()->click();
    EXPECT_TRUE(recordings.rows()[0]->model().playing);
    ASSERT_TRUE(waitFor([&] { return !recordings.rows()[0]->model().playing; }, 10000))
        << "the clip never reached its end";
    EXPECT_EQ(station.requests("GET", "/clips/tone.wav").size() >= 1, true);
}

}  // namespace
