// SPDX-License-Identifier: MIT
// The player on the null output: the test plays the audio thread, so every position is the
// sound actually rendered.
#include "ui/library/player.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "library_test_support.h"

using namespace librarytest;

namespace {

class PlayerTest : public ::testing::Test {
public:
    void SetUp() override {
        uiTestApp();
        ASSERT_TRUE(m_dir.isValid());
        auto backend = std::make_unique<NullAudioBackend>();
        m_output = backend.get();
        m_player = std::make_unique<Player>(std::move(backend));
        m_r = clipAt(m_dir.filePath(QStringLiteral("r.wav")), 1.0, QStringLiteral("R"));
        m_s = clipAt(m_dir.filePath(QStringLiteral("s.wav")), 2.0, QStringLiteral("S"));
    }

    // Renders `frames` samples in the output's blocks, once the feeder has read the (short)
    // clip ahead, so no block comes out silent for want of data.
    void render(std::size_t frames) {
        EXPECT_TRUE(waitUntil([&] { return m_player->isReadAhead(); }));
        std::vector<float> block(480);
        while (frames > 0) {
            const std::size_t n = std::min<std::size_t>(frames, block.size());
            m_output->pull(block.data(), n);
            frames -= n;
        }
    }

    QTemporaryDir m_dir;
    NullAudioBackend* m_output = nullptr;
    std::unique_ptr<Player> m_player;
    Recording m_r;
    Recording m_s;
};

TEST_F(PlayerTest, StartsStopsAndSwitches) {
    struct Step {
        const char* name;
        std::function<void(PlayerTest&)> act;
        std::optional<QString> playing;  // title of the recording playing afterwards
        double time;
        bool atOnce = false;  // published by the call itself, not by a later tick
    };
    const Step steps[] = {
        {"toggle_starts",                                      [](PlayerTest& t) { t.m_player->toggle(t.m_r); }, QStringLiteral("R"),
         0.0,                                                                                                                               true},
        {"time_counts_rendered_frames",                        [](PlayerTest& t) { t.render(12'000); },
         QStringLiteral("R"),                                                                                                         0.25},
        {"toggle_again_stops",    [](PlayerTest& t) { t.m_player->toggle(t.m_r); },                                     std::nullopt,                 0.0,
         true    },
        {"s_while_r_starts_s_from_zero",
         [](PlayerTest& t) {
             t.m_player->toggle(t.m_r);
             t.render(4'800);
             t.m_player->toggle(t.m_s);
         },                                                                                 QStringLiteral("S"),                 0.0, true                                                                                                                             },
        {"seek_while_playing_moves_at_once", [](PlayerTest& t) { t.m_player->seek(t.m_s, 1.5); },
         QStringLiteral("S"),                                                                                                    1.5, true},
        {"and_plays_on_from_there",              [](PlayerTest& t) { t.render(4'800); },                              QStringLiteral("S"),
         1.6                                                                                                                            },
        {"seek_another_switches_to_it",                                  [](PlayerTest& t) { t.m_player->seek(t.m_r, 0.5); },
         QStringLiteral("R"),                                                                                              0.5,     true                                                                                                                             },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(*this);
        const QUuid expected = !step.playing                          ? QUuid()
                               : *step.playing == QStringLiteral("R") ? m_r.id
                                                                      : m_s.id;
        EXPECT_EQ(m_player->playing().value_or(QUuid()), expected);
        if (step.atOnce) {
            EXPECT_NEAR(m_player->time(), step.time, 1e-6);
        } else {
            EXPECT_TRUE(waitUntil([&] { return std::abs(m_player->time() - step.time) < 1e-6; }))
                << m_player->time();
        }
    }
    EXPECT_TRUE(m_player->error().isEmpty());
}

TEST_F(PlayerTest, EndOfTheFileStopsWithinATick) {
    m_player->toggle(m_r);
    render(48'000);
    // Rendering is done; only the tick is left to see it.
    EXPECT_TRUE(waitUntil([&] { return !m_player->playing(); }));
    EXPECT_EQ(m_player->time(), 0.0);
    EXPECT_FALSE(m_output->isRunning());
}

TEST_F(PlayerTest, RateChangesAtOnceAndCarriesOver) {
    m_player->toggle(m_s);
    render(4'800);
    m_player->setRate(1.5f);
    render(4'800);
    ASSERT_TRUE(waitUntil([&] { return m_player->time() > 0.2; }));
    EXPECT_NEAR(m_player->time(), 0.1 + 0.15, 1e-3);

    m_player->toggle(m_r);
    render(4'800);
    ASSERT_TRUE(waitUntil([&] { return m_player->time() > 0.1; }));
    EXPECT_NEAR(m_player->time(), 0.15, 1e-3);
}

TEST_F(PlayerTest, TwiceTheSpeedLastsHalfAsLong) {
    m_player->setRate(2.0f);
    m_player->toggle(m_s);  // 2 s
    ASSERT_TRUE(waitUntil([&] { return m_player->isReadAhead(); }));
    // The sound lasts until the last sample that is not silence.
    std::vector<float> block(480);
    std::size_t rendered = 0;
    std::size_t lastSound = 0;
    while (rendered < 100'000) {
        m_output->pull(block.data(), block.size());
        for (std::size_t i = 0; i < block.size(); ++i) {
            if (std::abs(block[i]) > 1e-3f) {
                lastSound = rendered + i + 1;
            }
        }
        rendered += block.size();
    }
    EXPECT_NEAR(static_cast<double>(lastSound), 48'000.0, 48'000.0 * 0.05);
    EXPECT_TRUE(waitUntil([&] { return !m_player->playing(); }));
}

TEST_F(PlayerTest, MissingFileOnlyStopsTheOtherPlaybackAndSaysWhy) {
    Recording gone = m_r;
    gone.id = QUuid::createUuid();
    gone.externalPath = m_dir.filePath(QStringLiteral("gone.wav"));
    m_player->toggle(m_s);
    m_player->toggle(gone);
    EXPECT_FALSE(m_player->playing());
    // Said, for whoever pressed play: nothing plays and nothing says why otherwise.
    EXPECT_EQ(m_player->error(), QStringLiteral("Sondrelix can't read this recording's file."));

    m_player->seek(gone, 0.7);
    EXPECT_FALSE(m_player->playing());
    EXPECT_EQ(m_player->time(), 0.7);
}

// An output holding 0.1 s between the render call and the speaker.
class LaggingBackend : public NullAudioBackend {
public:
    double latency() const override { return 0.1; }
};

TEST(PlayerOutput, TheEndIsHeardBeforePlaybackStops) {
    // Stopping once the end is rendered would drop the 0.1 s the output still holds.
    uiTestApp();
    QTemporaryDir dir;
    const Recording r = clipAt(dir.filePath(QStringLiteral("r.wav")), 0.5, QStringLiteral("R"));
    auto backend = std::make_unique<LaggingBackend>();
    LaggingBackend* output = backend.get();
    Player player(std::move(backend));
    player.toggle(r);
    ASSERT_TRUE(waitUntil([&] { return player.isReadAhead(); }));
    std::vector<float> block(480);
    auto pull = [&](std::size_t frames) {
        for (; frames > 0; frames -= block.size()) {
            output->pull(block.data(), block.size());
        }
    };
    pull(24'000 + 2'400);  // the clip and 0.05 s of silence after it
    // A tick has seen the end (it published the position there) and had its chance to stop.
    ASSERT_TRUE(waitUntil([&] { return player.time() >= 0.5; }));
    EXPECT_TRUE(player.playing().has_value()) << "stopped with the end still in the output";
    EXPECT_TRUE(output->isRunning());
    pull(2'400);  // now the output has taken as much silence as it holds
    EXPECT_TRUE(waitUntil([&] { return !player.playing(); }));
    EXPECT_FALSE(output->isRunning());
}

TEST(PlayerOutput, FailingOutputMarksNothingPlayingAndKeepsItsMessage) {
    uiTestApp();
    QTemporaryDir dir;
    const Recording r = clipAt(dir.filePath(QStringLiteral("r.wav")), 0.5, QStringLiteral("R"));
    Player player(std::make_unique<NullAudioBackend>(QStringLiteral("No sound output device")));
    player.toggle(r);
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.error(), QStringLiteral("No sound output device"));
}

// The output going away mid-playback (the sound server was killed) renders nothing more, so the
// end never comes: the playback ends at once and says why; the next start clears it.
TEST_F(PlayerTest, OutputThatGoesAwayEndsThePlaybackAndSaysWhy) {
    m_player->toggle(m_s);
    render(4'800);
    ASSERT_TRUE(m_output->fail(QStringLiteral("The audio output stopped working.")));
    EXPECT_TRUE(waitUntil([&] { return !m_player->playing(); }));
    EXPECT_EQ(m_player->error(), QStringLiteral("The audio output stopped working."));
    EXPECT_EQ(m_player->time(), 0.0);
    m_player->toggle(m_r);
    EXPECT_EQ(m_player->playing(), m_r.id);
    EXPECT_TRUE(m_player->error().isEmpty());
}

}  // namespace
