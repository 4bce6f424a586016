// SPDX-License-Identifier: MIT
// A station's recording played before and after a sound server of the test's own starts: without
// a server the tab says why; once one runs, the next press of play opens a fresh output on it and
// the clip plays to its end.
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>

#include "conditions.h"
#include "private_sound_server.h"
#include "station_ui_fixture.h"
#include "ui/station/clip_player.h"
#include "ui/station/clip_row.h"
#include "ui/station/station_recordings.h"

namespace {

using stationtest::waitFor;

using ClipServerLaterTest = StationUiTest;

TEST_F(ClipServerLaterTest, APlayAfterTheServerStartedPlaysOnIt) {
    SONDRELIX_REQUIRE_CONDITION(testsupport::PrivateSoundServer::installed(),
                                "pulseaudio and pactl are not installed");
    // A folder of this run's own: another run of the test keeps its servers.
    QTemporaryDir place(QDir::tempPath() + QStringLiteral("/sound-XXXXXX"));
    ASSERT_TRUE(place.isValid());
    testsupport::PrivateSoundServer server(place.path());
    server.becomeTheClientsServer();

    const PairedStation paired = pairedWithOneClip();
    StationRecordings recordings(store.get(), paired);
    recordings.show();
    ASSERT_TRUE(waitFor([&] { return recordings.rows().size() == 1; }));
    ClipRow* row = recordings.rows()[0];
    row->playButton()->click();
    ASSERT_TRUE(waitFor([&] { return recordings.playProblem()->isVisible(); }, 10000));
    EXPECT_EQ(recordings.playProblem()->text(),
              QStringLiteral("Couldn't play the recording. No audio output device is available."));
    EXPECT_FALSE(row->model().playing);

    ASSERT_TRUE(server.start());
    row = recordings.rows()[0];
    row->playButton()->click();
    EXPECT_TRUE(recordings.rows()[0]->model().playing);
    EXPECT_FALSE(recordings.playProblem()->isVisible());
    ASSERT_TRUE(waitFor([&] { return !recordings.rows()[0]->model().playing; }, 20000))
        << "the clip never reached its end";
    EXPECT_FALSE(recordings.playProblem()->isVisible())
        << recordings.playProblem()->text().toStdString();
}

}  // namespace
