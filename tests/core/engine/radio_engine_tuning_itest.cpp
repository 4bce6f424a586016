// SPDX-License-Identifier: MIT
// The engine's setting assignments, centre placement, tuning operations and reference spurs,
// without a receiver (nothing is listed on the emulated bus).
#include <cmath>

#include <QFile>
#include <gtest/gtest.h>

#include "core/engine/radio_engine.h"
#include "core/platform/null_audio_backend.h"
#include "core/radio/radio_settings.h"
#include "core/radio/view_width.h"
#include "msi_emulator.h"
#include "radio_engine_fixture.h"

using namespace enginetest;

namespace {

// One engine with no receiver is built for the whole suite and driven through its setters, and the
// tests read back what it derives: centre, mode, bandwidth, spurs, zoom. Because the engine is
// shared, state runs from test to test; SetUp puts back view width, filter, correction, mode,
// bandwidth and frequency, but not zoom. Several tables also lean on their row order, since the
// centre and the kept values depend on the assignment before. The last engine test builds its own
// engine, to go through the restore from saved settings.
class RadioEngineTuning : public ::testing::Test {
protected:
    // The stored settings have to be gone before the constructor runs, as it restores what it
    // finds there. The emulator is reset first too, so the engine meets an empty bus.
    static void SetUpTestSuite() {
        app();
        msiemu::reset();
        QFile::remove(Settings::filePath());
        RadioEngine::Environment env;
        env.audioBackend = std::make_unique<NullAudioBackend>();
        env.startPlugMonitor = false;
        env.ringFloats = kTestRingFloats;
        shared = new RadioEngine(std::move(env));
    }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }
    // One engine for the suite; each test starts from the first-start settings.
    void SetUp() override {
        engine = shared;
        engine->setViewWidth(ViewWidth::narrow);
        engine->setNarrowFilter(false);
        engine->setPpm(0);
        engine->setMode(DemodMode::wfm);
        engine->setBandwidth(180'000.0);
        engine->setFrequency(104'900'000.0);
        // Far enough to force a new centre, then back: centre 104.3 MHz.
        engine->setFrequency(90'000'000.0);
        // Coming from 90 MHz, the old centre is out of reach and a new one is placed 0.6 MHz
        // below: 104.9 - 0.6 = 104.3 MHz. Without the detour, a centre left by the previous test
        // could still hold.
        engine->setFrequency(104'900'000.0);
        ASSERT_EQ(engine->centerFrequency(), 104'300'000.0);
    }
    // Owned by the suite: made in SetUpTestSuite, deleted in TearDownTestSuite.
    static inline RadioEngine* shared = nullptr;
    // Borrowed from shared for the length of a test, so a test must not delete it.
    RadioEngine* engine = nullptr;
};

TEST_F(RadioEngineTuning, FrequencyIsClampedIntoTheTunableRange) {
    struct Row {
        const char* name;
        double assigned;
        double kept;
    };
    const Row rows[] = {
        {"below",        100'000.0,    150'000.0    },
        {"above",        2.5e9,        2e9          },
        {"not_a_number", std::nan(""), 104'300'000.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        engine->setFrequency(row.assigned);
        EXPECT_EQ(engine->frequency(), row.kept);
        // Gives the next row a known start. The not-a-number row then ends on 104.3 MHz, which is
        // the centre at that point and not the 104.9 MHz tuned here.
        engine->setFrequency(104'900'000.0);
    }
}

TEST_F(RadioEngineTuning, CentreHoldsWithinTheWindowAndMovesOutsideIt) {
    struct Row {
        const char* name;
        double to;
        double centre;
    };
    // Rows build on each other. 105.2 MHz is 0.9 MHz from the centre and holds; 105.3 is 1.0 MHz
    // off and moves it to 105.3 - 0.6 = 104.7. Only from there is 104.72 a mere 20 kHz from the
    // centre, forcing another move. At 420.3 MHz the centre goes 0.6 MHz above instead, and 500
    // kHz - 600 kHz would be negative, so the 100 kHz floor applies.
    const Row rows[] = {
        {"inside_hold_window",    105'200'000.0, 104'300'000.0},
        {"beyond_window",         105'300'000.0, 104'700'000.0},
        {"too_near_the_dc_spike", 104'720'000.0, 104'120'000.0},
        {"gap_below_goes_above",  420'300'000.0, 420'900'000.0},
        {"never_below_100_khz",   500'000.0,     100'000.0    },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        engine->setFrequency(row.to);
        EXPECT_EQ(engine->centerFrequency(), row.centre);
    }
}

TEST_F(RadioEngineTuning, SidebandFollowsTheFrequencyAndBandsPickModes) {
    engine->setFrequency(14'200'000.0);
    engine->setMode(DemodMode::usb);
    engine->setFrequency(7'100'000.0);
    EXPECT_EQ(engine->mode(), DemodMode::lsb);
    EXPECT_EQ(engine->bandwidth(), 2'700.0);

    // Only the sideband modes follow the frequency: the same kind of jump leaves nfm alone.
    engine->setMode(DemodMode::nfm);
    engine->setFrequency(14'200'000.0);
    EXPECT_EQ(engine->mode(), DemodMode::nfm);

    // 160 MHz already lies in the marine band, so choosing the preset keeps the frequency and sets
    // just mode and bandwidth.
    engine->setFrequency(160'000'000.0);
    engine->choose(*Presets::byID(QStringLiteral("marine")));
    EXPECT_EQ(engine->frequency(), 160'000'000.0);
    EXPECT_EQ(engine->mode(), DemodMode::nfm);
    EXPECT_EQ(engine->bandwidth(), 12'500.0);
    EXPECT_EQ(engine->activity(), Activity::idle);  // no receiver listed

    // Outside the chosen band the preset brings its own frequency, and the sideband fits that new
    // frequency.
    engine->setFrequency(100'000'000.0);
    engine->choose(*Presets::byID(QStringLiteral("hamhf")));
    EXPECT_EQ(engine->frequency(), 7'100'000.0);
    EXPECT_EQ(engine->mode(), DemodMode::lsb);
}

TEST_F(RadioEngineTuning, StepsAndClicksLandOnChannels) {
    engine->setFrequency(90'000'000.0);
    EXPECT_EQ(engine->channelStep(), 100'000.0);
    // Ten channel steps of 100 kHz down: 90 - 1 = 89 MHz.
    engine->step(-10);
    EXPECT_EQ(engine->frequency(), 89'000'000.0);
    engine->setMode(DemodMode::am);
    engine->setFrequency(60'000'000.0);
    EXPECT_EQ(engine->channelStep(), 5'000.0);

    // A click landing at 446.013 MHz snaps to the "pmr" grid.
    engine->setMode(DemodMode::nfm);
    engine->setFrequency(446'000'000.0);
    // tune() takes a fraction of the visible span, so the view has to be read after the retune
    // above. The neighbouring channels are 446.00625 and 446.01875 MHz; the click is 6.75 kHz from
    // the first and 5.75 kHz from the second, which wins.
    double x = (446'013'000.0 - engine->viewStart()) / engine->viewSpan();
    engine->tune(x);
    EXPECT_NEAR(engine->frequency(), 446'018'750.0, 1e-3);
}

TEST_F(RadioEngineTuning, NarrowFilterPutsTheChannelNearTheCentre) {
    engine->setMode(DemodMode::nfm);
    engine->setFrequency(145'500'000.0);
    // Switching the filter on moves the centre without a retune. The usual 0.6 MHz offset would
    // leave the channel outside a 200 kHz filter, which reaches 100 kHz to each side; here the
    // offset is 40 kHz.
    engine->setNarrowFilter(true);
    EXPECT_EQ(engine->centerFrequency(), 145'460'000.0);
    auto plan = engine->narrowPlan();
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->filterHz, 200'000.0);
    engine->setFrequency(145'540'000.0);  // 80 kHz off: holds (limit 83.75 kHz)
    EXPECT_EQ(engine->centerFrequency(), 145'460'000.0);
}

TEST_F(RadioEngineTuning, ReferenceSpursInsideTheCaptureBand) {
    struct Row {
        const char* name;
        ViewWidth width;
        double frequency;
        double ppm;
        std::vector<double> spurs;
    };
    // Spurs are multiples of the 24 MHz reference: 4 x 24 = 96 MHz, and at 10 ppm 96 MHz moves up
    // by 960 Hz. Zero times the reference doesn't count as one.
    const Row rows[] = {
        {"none_near_104_mhz",      ViewWidth::narrow, 104'900'000.0, 0,  {}            },
        {"first_harmonic",         ViewWidth::narrow, 25'100'000.0,  0,  {24'000'000.0}},
        {"fourth_harmonic_full",   ViewWidth::full,   99'000'000.0,  0,  {96'000'000.0}},
        {"follows_the_correction", ViewWidth::full,   99'000'000.0,  10, {96'000'960.0}},
        {"no_zeroth_harmonic",     ViewWidth::full,   1'000'000.0,   0,  {}            },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        engine->setViewWidth(row.width);
        engine->setFrequency(row.frequency + 5'000'000.0);  // force a fresh centre
        engine->setFrequency(row.frequency);
        engine->setPpm(row.ppm);
        // Must stop the test on a mismatch, as the loop below indexes the engine's list by the
        // expected size.
        ASSERT_EQ(engine->spurs().size(), row.spurs.size());
        for (size_t k = 0; k < row.spurs.size(); ++k) {
            EXPECT_NEAR(engine->spurs()[k], row.spurs[k], 1e-3);
        }
        engine->setPpm(0);
    }
}

// The settings sheet offers +-200 ppm, and so does the driver; a value from elsewhere (a
// hand-edited settings.json, a typed number) near -1,000,000 ppm made a reference of a few hertz
// and a spur list of millions of entries.
TEST_F(RadioEngineTuning, ClockCorrectionStaysWithinTheDriversRange) {
    engine->setViewWidth(ViewWidth::full);
    struct Row {
        const char* name;
        double assigned;
        double kept;
    };
    // The not-a-number row expects the -12.5 kept from the row before it, so these two must stay
    // in this order. Infinity is clamped like any other value out of range.
    const Row rows[] = {
        {"within",            -12.5,        -12.5 },
        {"not_a_number",      std::nan(""), -12.5 },
        {"far_below",         -999'999.0,   -200.0},
        {"a_hair_above_-1e6", -999'999.999, -200.0},
        {"minus_a_million",   -1'000'000.0, -200.0},
        {"far_above",         1e6,          200.0 },
        {"infinite",          -HUGE_VAL,    -200.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        engine->setPpm(row.assigned);
        EXPECT_EQ(engine->ppm(), row.kept);
        // A 12 MHz band holds one harmonic of a 24 MHz reference at most.
        EXPECT_LE(engine->spurs().size(), 1u);
    }
    engine->setPpm(0);
}

// Covers the path that bypasses setPpm: the value comes from the settings file as the engine is
// constructed. The suite's shared engine can't show this, since it is built before any such file
// is saved.
TEST(RadioEngineSettings, RestoredClockCorrectionIsBounded) {
    app();
    Settings stored;
    stored.frequency = 104'900'000.0;
    stored.mode = DemodMode::wfm;
    stored.bandwidth = 180'000.0;
    stored.ppm = -999'999.0;
    stored.sampleRate = 12'000'000.0;
    ASSERT_TRUE(stored.save());
    {
        RadioEngine::Environment env;
        env.audioBackend = std::make_unique<NullAudioBackend>();
        env.startPlugMonitor = false;
        env.ringFloats = kTestRingFloats;
        RadioEngine restored(std::move(env));
        EXPECT_EQ(restored.ppm(), -200.0);
        EXPECT_LE(restored.spurs().size(), 1u);
    }
    // Removed only once the engine's block has closed, so no settings file outlives the test.
    QFile::remove(Settings::filePath());
}

TEST_F(RadioEngineTuning, ZoomChangesClearTheWaterfallOnce) {
    // Compared relative to this start, because earlier tests on the shared engine may have raised
    // the count.
    quint64 revision = engine->waterfallRevision();
    engine->zoomOut();  // at 1 already
    engine->resetZoom();
    EXPECT_EQ(engine->waterfallRevision(), revision);
    engine->setZoom(3.0);
    // One step in from 3 lands on 4, and each of the two real changes adds one to the revision.
    engine->zoomIn();
    EXPECT_EQ(engine->zoom(), 4.0);
    EXPECT_EQ(engine->waterfallRevision(), revision + 2);
    std::vector<float> bins(4096, 0.0f);
    // At zoom 4 the slice is 4096 / 4 = 1024 bins. Starting at 2560, its middle is bin 3072, above
    // the spectrum's middle at 2048, as the tuned 104.9 MHz is above the 104.3 MHz centre. The
    // slice points into bins and copies nothing.
    auto slice = engine->viewSlice(bins);
    EXPECT_EQ(slice.data() - bins.data(), 2560);
    EXPECT_EQ(slice.size(), 1024u);
    // SetUp doesn't touch the zoom, so it would carry over to the next test.
    engine->resetZoom();
}

}  // namespace
