// SPDX-License-Identifier: MIT
// A station's recording played for real: a WAV the fake station serves goes through
// QMediaPlayer into the sound server (the CI's PulseAudio null sink), and the row returns to
// its play symbol at the end.
#include <cmath>

#include <QAudioDevice>
#include <QMediaDevices>
#include <QToolButton>

#include "sound_server.h"
#include "station_ui_fixture.h"
#include "ui/station/clip_player.h"
#include "ui/station/clip_row.h"
#include "ui/station/station_recordings.h"

namespace {

using fakestation::Scripted;
using stationtest::waitFor;

// 0.4 s of a 440 Hz tone, 16-bit mono at 16 kHz.
std::string toneWav() {
    const int rate = 16000;
    const int samples = rate * 4 / 10;
    std::string data;
    for (int i = 0; i < samples; ++i) {
        const auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate));
        data.push_back(char(v & 0xff));
        data.push_back(char((v >> 8) & 0xff));
    }
    auto le32 = [](uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    return "RIFF" + le32(uint32_t(36 + data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1)
           + le32(rate) + le32(rate * 2) + le16(2) + le16(16) + "data" + le32(uint32_t(data.size()))
           + data;
}

using ClipAudioTest = StationUiTest;

TEST_F(ClipAudioTest, AWavClipPlaysToItsEnd) {
    if (!testsupport::findSoundServer() || QMediaDevices::audioOutputs().isEmpty()) {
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
