// SPDX-License-Identifier: MIT
// A station's recording played on a machine without a sound server (run under
// no-sound-server.sh): the program's own sound output cannot start, so the row stays on its play
// symbol and the tab says why; nothing crashes.
#include <QLabel>
#include <QToolButton>

#include "conditions.h"
#include "sound_server.h"
#include "station_ui_fixture.h"
#include "ui/station/clip_player.h"
#include "ui/station/clip_row.h"
#include "ui/station/station_recordings.h"

namespace {

using stationtest::waitFor;

using ClipNoSoundTest = StationUiTest;

TEST_F(ClipNoSoundTest, PlayingARecordingSaysThereIsNoOutput) {
    SONDRELIX_REQUIRE_CONDITION(testsupport::noSoundServer(), "not run under no-sound-server.sh");
    ASSERT_FALSE(testsupport::soundServerAnswers()) << "a sound server answered";
    const PairedStation paired = pairedWithOneClip();
    StationRecordings recordings(store.get(), paired);
    recordings.show();
    ASSERT_TRUE(waitFor([&] { return recordings.rows().size() == 1; }));
    recordings.rows()[0]->playButton()->click();
    ASSERT_TRUE(waitFor([&] { return recordings.playProblem()->isVisible(); }, 10000));
    EXPECT_EQ(recordings.playProblem()->text(),
              QStringLiteral("Couldn't play the recording. No audio output device is available."));
    EXPECT_FALSE(recordings.rows()[0]->model().playing);
    // Pressed again, it says so again, and still nothing crashes.
    recordings.rows()[0]->playButton()->click();
    EXPECT_FALSE(recordings.rows()[0]->model().playing);
    EXPECT_TRUE(recordings.playProblem()->isVisible());
}

}  // namespace
