// SPDX-License-Identifier: MIT
// Minutes of scanning a band of keyed voice channels (testing/scenes/voice.scene) through the real
// scan thread and scanner, with the emulated receiver's rendering of the scene read on a clock of
// its own: every hop takes a fixed stretch of scene time, however long the machine needs for it,
// so the scan runs faster than real time and its pace is the same on any machine. Voice channels
// that talk for up to ten seconds, at a fast pace (one band) and a slower one (five bands): every
// one is listed and none is ever reported as interference, while the steady carrier and the spur
// on a round frequency still are.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/scanner/scanner.h"
#include "msi_emulator.h"
#include "scanner_fixtures_scan.h"

namespace {

const std::string kScenePath = std::string(SONDRELIX_SCENES_DIR) + "/voice.scene";
constexpr double kRate = ScanConfig::kDefaultRate;
constexpr double kGainDb = 60;
constexpr double kSettleS = 0.0025;  // the driver's settle time within a band

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The scene with every seed moved by `run`, so each run hears other talk on other keying.
std::string reseeded(const std::string& text, int run) {
    static const std::string key = "seed=";
    std::string out;
    std::size_t last = 0;
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, last)) {
        std::size_t end = at + key.size();
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            ++end;
        }
        out += text.substr(last, at - last);
        if (end == at + key.size()) {
            out += key;  // not a number: left as it is
        } else {
            out += key + std::to_string(std::stoi(text.substr(at + key.size())) + 1000 * run);
        }
        last = end;
    }
    return out + text.substr(last);
}

// The frequencies of the statements of one kind ("am", "nfm", "tone").
std::set<double> frequenciesOf(const std::string& text, const std::set<std::string>& kinds) {
    std::set<double> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kinds.count(kind) == 0) {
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

// The scene as a receiver tuned by the scan sees it, on scene time: each hop lasts `hopS` (the
// settle time, then the samples the scan reads, then the rest of the hop), and whatever the scan
// reads is rendered at the scene time it would have been sampled.
class SceneRadio : public ScanRadio {
public:
    SceneRadio(const msiemu::Scene& scene, double hopS) : m_scene(scene), m_hopS(hopS) {}

    void tune(std::uint64_t hz) override {
        double t = std::max(now(), m_hopStart + m_hopS);
        m_hopStart = t;
        m_centre = static_cast<double>(hz);
        m_t.store(t + kSettleS);
        m_fresh = true;
        // The scan's frames.
        m_left = 2u * Scanner::kAverages * 8192;
    }
    std::size_t available() override {
        if (m_centre == 0) {
            return 1u << 24;  // streaming before the first retune: the warm-up
        }
        if (m_fresh) {  // nothing was sampled since the retune
            m_fresh = false;
            return 0;
        }
        return m_left;
    }
    std::size_t read(float* dst, std::size_t n) override {
        n &= ~std::size_t{1};
        if (m_centre == 0) {
            std::fill(dst, dst + n, 0.0f);
            m_t.store(now() + static_cast<double>(n / 2) / kRate);
            return n;
        }
        n = std::min(n, m_left);
        const std::size_t pairs = n / 2;
        m_buffer.assign(pairs, {0.0f, 0.0f});
        msiemu::renderScene(m_scene, now(), kRate, m_centre, kGainDb, m_buffer.data(), pairs);
        for (std::size_t k = 0; k < pairs; ++k) {
            dst[2 * k] = m_buffer[k].real();
            dst[2 * k + 1] = m_buffer[k].imag();
        }
        m_left -= n;
        m_t.store(now() + static_cast<double>(pairs) / kRate);
        return n;
    }

    double now() const { return m_t.load(); }

private:
    const msiemu::Scene& m_scene;
    const double m_hopS;
    std::atomic<double> m_t{0};
    double m_hopStart = 0;
    double m_centre = 0;
    bool m_fresh = false;
    std::size_t m_left = 0;
    std::vector<std::complex<float>> m_buffer;
};

struct Outcome {
    std::vector<ActiveSignal> signals;
    std::set<double> reportedInterference;  // in any sweep's report
    int sweeps = 0;
    double seconds = 0;
};

Outcome scan(const std::string& sceneText, const QStringList& bands, double hopS,
             double sceneSeconds) {
    msiemu::SceneFile file;
    std::string error;
    EXPECT_TRUE(msiemu::parseSceneText(sceneText, "voice.scene", &file, &error)) << error;
    if (file.devices.empty()) {
        return {};
    }
    auto radio = std::make_shared<SceneRadio>(file.devices[0].scene, hopS);
    const Timestamp epoch = fromUnixSeconds(1'772'445'600);
    Scanner scanner(scannertest::defaultConfig(),
                    [radio, epoch] { return addSeconds(epoch, radio->now()); });
    std::mutex lock;
    Outcome out;
    scanner.onSweep = [&](const SweepReport& r) {
        std::lock_guard<std::mutex> g(lock);
        out.reportedInterference.insert(r.interference.begin(), r.interference.end());
    };
    scanner.plan(scannertest::presets(bands));
    scanner.attach(radio);
    EXPECT_TRUE(scanner.start());
    // Scene time, not the machine's: a loaded machine only takes longer to get there.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(20);
    while (radio->now() < sceneSeconds && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    scanner.stop();
    EXPECT_GE(radio->now(), sceneSeconds) << "the scan did not get through its scene time";
    const Scanner::Snapshot snap = scanner.snapshot();
    out.signals = snap.activeSignals;
    out.sweeps = snap.sweeps;
    out.seconds = radio->now();
    return out;
}

struct Pace {
    const char* name;
    QStringList bands;
    double hopS;
};

void scanAndCheck(const Pace& pace, int run, double sceneSeconds) {
    SCOPED_TRACE(std::string(pace.name) + " run " + std::to_string(run));
    const std::string text = reseeded(readFile(kScenePath), run);
    const std::set<double> voices = frequenciesOf(text, {"am", "nfm"});
    ASSERT_FALSE(voices.empty());
    const Outcome o = scan(text, pace.bands, pace.hopS, sceneSeconds);

    std::set<double> scannedVoices;
    for (double f : voices) {
        for (const ListenPreset& p : scannertest::presets(pace.bands)) {
            if (p.contains(f)) {
                scannedVoices.insert(f);
            }
        }
    }
    std::set<double> listed;
    std::set<double> marked;
    std::ostringstream tracked;
    for (const ActiveSignal& s : o.signals) {
        if (s.confirmed() && !s.isInterference) {
            listed.insert(s.frequency);
        }
        if (s.isInterference || s.isLikelyDigital()) {
            marked.insert(s.frequency);
        }
        tracked << "\n  " << static_cast<long long>(s.frequency) << " Hz "
                << s.mode.friendlyName().toStdString() << ", " << s.hits << "/"
                << s.sweepsSinceFirst << " sweeps, " << s.bandwidth << " Hz, " << s.snrDB << " dB"
                << (s.confirmed() && !s.isInterference ? ", listed" : "")
                << (s.isInterference ? ", interference" : "")
                << (s.isLikelyDigital() ? ", data" : "");
    }
    std::printf("%s run %d: %d sweeps in %.0f s of scene time (%.2f s a sweep); tracked:%s\n",
                pace.name, run, o.sweeps, o.seconds, o.seconds / std::max(o.sweeps, 1),
                tracked.str().c_str());
    for (double f : scannedVoices) {
        SCOPED_TRACE(static_cast<long long>(f));
        EXPECT_EQ(listed.count(f), 1u) << "not listed";
        EXPECT_EQ(o.reportedInterference.count(f), 0u) << "reported as interference";
    }
    if (pace.bands.contains(QStringLiteral("ham2m"))) {
        for (double f : frequenciesOf(text, {"tone"})) {
            SCOPED_TRACE(static_cast<long long>(f));
            EXPECT_EQ(marked.count(f), 1u) << "a steady carrier not marked";
        }
    }
}

#ifndef SONDRELIX_VOICE_SOAK
constexpr int kRuns = 2;
constexpr double kSceneSeconds = 240;
#else
constexpr int kRuns = 5;
constexpr double kSceneSeconds = 600;
#endif

const Pace kOneBand{"air alone", {QStringLiteral("air")}, 0.03};
const Pace kFiveBands{
    "five bands",
    {QStringLiteral("fm"), QStringLiteral("air"), QStringLiteral("marine"), QStringLiteral("pmr"),
      QStringLiteral("ham2m")},
    0.075
};
const Pace kTwoMetres{"2 m alone", {QStringLiteral("ham2m")}, 0.075};

TEST(VoiceChannels, AirbandAloneAtAFastPace) {
    for (int run = 0; run < kRuns; ++run) {
        scanAndCheck(kOneBand, run, kSceneSeconds);
    }
}

TEST(VoiceChannels, FiveBands) {
    for (int run = 0; run < kRuns; ++run) {
        scanAndCheck(kFiveBands, run, kSceneSeconds);
    }
}

TEST(VoiceChannels, TwoMetresAloneWithItsCarriers) {
    for (int run = 0; run < kRuns; ++run) {
        scanAndCheck(kTwoMetres, run, kSceneSeconds);
    }
}

}  // namespace
