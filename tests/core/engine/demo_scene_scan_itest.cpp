// SPDX-License-Identifier: MIT
// A scan of the shipped demo scene through the real engine and scanner on the emulated receiver,
// over the default bands (every band the scene uses): the channels the scanner lists (confirmed
// and not interference, as its screen counts them) are exactly the scene's transmitters, each
// on its own frequency. Nothing else: no image, intermodulation product, RDS sideband or
// neighbouring channel of a transmitter.
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/engine/radio_engine.h"
#include "core/platform/notifier.h"
#include "core/platform/null_audio_backend.h"
#include "core/radio/presets.h"
#include "core/radio/radio_settings.h"
#include "core/scanner/activity_log.h"
#include "msi_emulator.h"
#include "radio_engine_fixture.h"

using namespace enginetest;

namespace {

const std::string kScene = std::string(SONDRELIX_SCENES_DIR) + "/demo.scene";

// The scene's transmitters, read from the file itself: the freq= of every broadcast, voice
// channel and data carrier.
std::set<double> transmittersOf(const std::string& path) {
    std::set<double> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind != "fm" && kind != "am" && kind != "nfm" && kind != "digital") {
            continue;
        }
        std::string word;
        while (words >> word) {
            if (word.rfind("freq=", 0) == 0) {
                out.insert(std::stod(word.substr(5)));
            }
        }
    }
    return out;
}

class SilentNotifier : public Notifier {
public:
    void requestPermission() override {}
    void post(const QString&, const QString&, double) override {}
};

QString bandOf(double hz) {
    for (const ListenPreset& p : Presets::all()) {
        if (p.contains(hz)) {
            return p.id;
        }
    }
    return QStringLiteral("?");
}

TEST(DemoSceneScan, ListsExactlyTheSceneTransmitters) {
    app();
    QFile::remove(Settings::filePath());
    msiemu::SceneFile file;
    std::string error;
    ASSERT_TRUE(msiemu::parseSceneFile(kScene, &file, &error)) << error;
    const std::vector<int> ids = msiemu::applySceneFile(file);
    ASSERT_EQ(ids.size(), 1u);
    const std::set<double> transmitters = transmittersOf(kScene);
    ASSERT_EQ(transmitters.size(), 17u);

    RadioEngine::Environment env;
    env.audioBackend = std::make_unique<NullAudioBackend>();
    env.startPlugMonitor = false;
    env.ringFloats = kTestRingFloats;
    RadioEngine engine(std::move(env));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ActivityLog log(folder.filePath(QStringLiteral("activity.json")), {},
                    std::make_unique<SilentNotifier>());
    engine.setActivityLog(&log);
    struct Detach {
        RadioEngine& engine;
        ~Detach() { engine.setActivityLog(nullptr); }
    } detach{engine};
    engine.startScan();
    ASSERT_EQ(engine.activity(), Activity::scanning);
    // Every keyed channel transmits at least twice in a minute of scene time (the longest mean
    // cycle is 18 s). Sweeps are counted rather than timed: on a loaded machine they take longer
    // and the minute of scene time comes with fewer of them.
    constexpr int kSweeps = 100;
    constexpr double kSceneSeconds = 60.0;
    const bool done = waitUntil(
        [&] {
            return engine.scanSweeps() >= kSweeps && msiemu::sceneSeconds(ids[0]) >= kSceneSeconds;
        },
        280'000);
    engine.stopScan();
    ASSERT_TRUE(done) << engine.scanSweeps() << " sweeps in " << msiemu::sceneSeconds(ids[0])
                      << " s";

    std::set<double> listed;
    std::ostringstream tracked;
    std::map<QString, int> perBand;
    for (const ActiveSignal& s : engine.scanSignals()) {
        const bool isListed = s.confirmed() && !s.isInterference;
        if (isListed) {
            listed.insert(s.frequency);
            perBand[s.presetID] += 1;
        }
        tracked << "\n  " << static_cast<long long>(s.frequency) << " Hz "
                << s.presetID.toStdString() << " " << s.mode.friendlyName().toStdString() << ", "
                << s.hits << "/" << s.sweepsSinceFirst << " sweeps, " << s.bandwidth << " Hz, "
                << s.snrDB << " dB" << (isListed ? ", listed" : "")
                << (s.isInterference ? ", interference" : "");
    }
    std::map<QString, int> expectedPerBand;
    for (double f : transmitters) {
        expectedPerBand[bandOf(f)] += 1;
    }
    std::printf("%d sweeps in %.0f s of scene time; listed per band:", engine.scanSweeps(),
                msiemu::sceneSeconds(ids[0]));
    for (const auto& [band, n] : perBand) {
        std::printf(" %s %d of %d,", band.toStdString().c_str(), n, expectedPerBand[band]);
    }
    std::printf("\n");
    EXPECT_EQ(listed, transmitters) << "tracked:" << tracked.str();

    // What the log made of it. The data carrier was heard as a signal in the first sweeps, until
    // the scanner knew it for an always-on data carrier: those sweeps made no call, so it has no
    // transmitter. Each channel's transmissions hold its whole time on the air, pauses left out.
    // The FM band was busy while its stations were heard.
    QCoreApplication::processEvents();
    ASSERT_FALSE(log.channels().empty());
    EXPECT_TRUE(log.transmitters().on(446'156'250).empty());
    for (const auto& [frequency, channel] : log.channels()) {
        SCOPED_TRACE(frequency);
        double onAir = 0;
        for (const Transmission& t : channel.transmissions) {
            onAir += t.onAir;
            EXPECT_LE(t.onAir, t.duration() + ActivityLog::kMaxSweepS);
        }
        EXPECT_NEAR(onAir, channel.totalOnAir(), 1e-6);
    }
    double fmBusy = 0;
    for (double s : log.bands().at(QStringLiteral("fm")).busy) {
        fmBusy += s;
    }
    EXPECT_GT(fmBusy, 0);
    EXPECT_EQ(msiemu::misuses(), 0);
}

}  // namespace
