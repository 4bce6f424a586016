// SPDX-License-Identifier: MIT
// The station's recordings played through a sound output the test drives: a clip the fake
// station serves is fetched, decoded and rendered to its end; a clip that cannot play (no output,
// the output going away, a file the station does not have) leaves its row on the play symbol and
// says why above the list.
#include <algorithm>
#include <cmath>
#include <vector>

#include <QLabel>
#include <QToolButton>

#include "core/platform/null_audio_backend.h"
#include "station_ui_fixture.h"
#include "ui/station/clip_player.h"
#include "ui/station/clip_row.h"
#include "ui/station/station_recordings.h"

namespace {

using fakestation::Scripted;
using stationtest::waitFor;

class ClipPlayerTest : public StationUiTest {
protected:
    // The Recordings tab on the fake station with one clip, "tone.wav", playing through `backend`
    // (kept here too, to pull from).
    std::unique_ptr<StationRecordings> recordings(std::unique_ptr<NullAudioBackend> backend,
                                                  int tenths = 4) {
        output = backend.get();
        const PairedStation paired = pairedWithOneClip(tenths);
        auto tab = std::make_unique<StationRecordings>(store.get(), paired,
                                                       makeMediaClipPlayback(std::move(backend)));
        EXPECT_TRUE(waitFor([&] { return tab->rows().size() == 1; }));
        return tab;
    }
    static bool playing(const StationRecordings& tab) { return tab.rows()[0]->model().playing; }

    // Renders 20 ms as the output's thread would; returns the loudest sample of it.
    float pull() {
        std::vector<float> out(960);
        if (!output->pull(out.data(), out.size())) {
            return 0.0f;
        }
        float peak = 0.0f;
        for (float v : out) {
            peak = std::max(peak, std::abs(v));
        }
        return peak;
    }

    NullAudioBackend* output = nullptr;
};

TEST_F(ClipPlayerTest, AClipIsFetchedDecodedAndPlayedToItsEnd) {
    auto tab = recordings(std::make_unique<NullAudioBackend>());
    tab->rows()[0]->playButton()->click();
    ASSERT_TRUE(playing(*tab));
    EXPECT_EQ(output->sampleRate(), 48000);
    float loudest = 0.0f;
    ASSERT_TRUE(waitFor(
        [&] {
            loudest = std::max(loudest, pull());
            return !playing(*tab);
        },
        10000))
        << "the clip never reached its end";
    // The tone's 8000 of 32768, resampled.
    EXPECT_NEAR(loudest, 0.244f, 0.03f);
    EXPECT_TRUE(tab->playProblem()->isHidden());
    EXPECT_TRUE(tab->player().problem().isEmpty());
}

TEST_F(ClipPlayerTest, WithoutAnOutputTheRowStaysAndSaysWhy) {
    auto tab = recordings(
        std::make_unique<NullAudioBackend>(QStringLiteral("No audio output device is available.")));
    tab->show();
    tab->rows()[0]->playButton()->click();
    EXPECT_FALSE(playing(*tab));
    EXPECT_TRUE(tab->playProblem()->isVisible());
    EXPECT_EQ(tab->playProblem()->text(),
              QStringLiteral("Couldn't play the recording. No audio output device is available."));
    // Nothing was fetched for an output that is not there.
    EXPECT_EQ(requestCount("GET", "/clips/tone.wav"), 0u);
}

TEST_F(ClipPlayerTest, AnOutputThatGoesAwayEndsTheClipAndSaysWhy) {
    auto tab = recordings(std::make_unique<NullAudioBackend>(), 50);
    tab->show();
    tab->rows()[0]->playButton()->click();
    ASSERT_TRUE(waitFor([&] { return pull() > 0.1f; }, 10000));
    ASSERT_TRUE(output->fail(QStringLiteral("The audio output stopped working.")));
    ASSERT_TRUE(waitFor([&] { return !playing(*tab); }));
    EXPECT_EQ(tab->playProblem()->text(),
              QStringLiteral("Couldn't play the recording. The audio output stopped working."));
    // The next start plays again and clears the message.
    tab->rows()[0]->playButton()->click();
    EXPECT_TRUE(playing(*tab));
    EXPECT_FALSE(tab->playProblem()->isVisible());
    tab->player().stop();
}

TEST_F(ClipPlayerTest, AClipTheStationDoesNotServeSaysWhy) {
    auto tab = recordings(std::make_unique<NullAudioBackend>());
    station.always("GET /clips/tone.wav", Scripted(404, "gone", "text/plain"));
    tab->show();
    tab->rows()[0]->playButton()->click();
    ASSERT_TRUE(waitFor(
        [&] {
            pull();
            return !playing(*tab);
        },
        10000));
    EXPECT_TRUE(tab->playProblem()->text().startsWith(
        QStringLiteral("Couldn't play the recording. The recording could not be fetched or read")))
        << tab->playProblem()->text().toStdString();
}

}  // namespace
