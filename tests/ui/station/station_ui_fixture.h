// SPDX-License-Identifier: MIT
#pragma once
// A station store against the fake station on 127.0.0.1, for the station screens' widget tests:
// private preferences and folder, keys in memory, no discovery, polls and reconnections ten times
// faster (stationtest::quickTiming).

#include <memory>

#include <QDir>
#include <gtest/gtest.h>

#include "core/platform/null_audio_backend.h"
#include "core/platform/preference_store.h"
#include "core/station/station_store.h"
#include "fake_station.h"
#include "scoped_env.h"
#include "station_fakes.h"
#include "station_store_access.h"
#include "station_test_support.h"
#include "tone_wav.h"
#include "ui_test_app.h"

class StationUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        uiTestApp();
        QDir().mkpath(folder());
    }
    void TearDown() override {
        store.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString folder() const { return QString::fromStdString(dir.path()); }

    StationStore& makeStore() {
        StationStore::Setup setup;
        setup.preferences = &preferences;
        setup.supportFolder = folder();
        setup.tokens = std::make_unique<stationtest::MemoryVault>(keys);
        if (fileKeys) {
            setup.fileTokens = std::make_unique<stationtest::MemoryVault>(fileKeys);
        }
        setup.notifier = &notifier;
        setup.discovery = false;
        setup.listener.timing = stationtest::quickTiming();
        setup.listener.audioBackend = [refusal = audioRefusal] {
            return refusal.isEmpty() ? std::make_unique<NullAudioBackend>()
                                     : std::make_unique<NullAudioBackend>(refusal);
        };
        setup.listener.recordingsFolder = folder();
        setup.listener.preferences = &preferences;
        store = std::make_unique<StationStore>(std::move(setup));
        return *store;
    }

    // Pairs the store with the fake station and waits for the first poll's answer.
    PairedStation pairedFake(bool waitForPoll = true) {
        auto result = stationtest::await<PairedStation>([&](auto done) {
            store->pair(QStringLiteral("127.0.0.1"), station.port(),
                        QString::fromStdString(station.identity().code), &context, done);
        });
        EXPECT_TRUE(result.ok()) << result.failure().message.toStdString();
        const PairedStation paired = result.ok() ? result.value() : PairedStation{};
        if (waitForPoll) {
            EXPECT_TRUE(
                stationtest::waitFor([&] { return store->reachable().count(paired.id) > 0; }));
        }
        return paired;
    }

    // Makes the store and pairs it with the fake station, which keeps one recording, "tone.wav"
    // (listed as 0.4 s of 2 m NFM): `tenths` tenths of a second of a tone.
    PairedStation pairedWithOneClip(int tenths = 4) {
        makeStore();
        const PairedStation paired = pairedFake();
        station.setClips(
            R"({"clips":[{"file":"tone.wav","start":1710000000,"duration":0.4,"freq":145500000,)"
            R"("bandName":"2 m","mode":"NFM","state":1,"text":"tone"}]})");
        station.always("GET /clips/tone.wav",
                       fakestation::Scripted(200, stationtest::toneWav(tenths), "audio/wav"));
        return paired;
    }

    size_t requestCount(const std::string& method, const std::string& path) const {
        return station.requests(method, path).size();
    }

    testsupport::TempDir dir;
    // The keyring, shared by every store the test makes.
    std::shared_ptr<stationtest::MemoryVaultState> keys =
        std::make_shared<stationtest::MemoryVaultState>();
    // The owner-only file for keys the keyring refuses; the real one in the folder when null.
    std::shared_ptr<stationtest::MemoryVaultState> fileKeys;
    PreferenceStore preferences{QString::fromStdString(dir.file("preferences.json"))};
    stationtest::RecordingNotifier notifier;
    QObject context;
    fakestation::FakeStation station;
    std::unique_ptr<StationStore> store;
    // Why the listener's sound output cannot start; empty: it starts (silently).
    QString audioRefusal;
};
