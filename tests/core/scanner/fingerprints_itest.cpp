// SPDX-License-Identifier: MIT
// Minutes of scanning an emulated band, on the scene's own clock, and what the transmitter
// fingerprints make of it: every channel that carries one radio has exactly one transmitter,
// sitting where the radio does; a channel shared by two radios that take turns has exactly two;
// and each radio's calls are the activity log's transmissions of that radio.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <QDir>
#include <gtest/gtest.h>

#include "keying.h"
#include "scene_scan.h"

namespace {

namespace sig = sondrelix::signals;

const std::string kScenes = SONDRELIX_SCENES_DIR;

// A voice radio of a scene file, as its statement gives it.
struct Radio {
    double frequency = 0;
    double level = 0;
    double on = 0, off = 0;
    uint64_t seed = 1;
    int turns = 1, turn = 1;
    double channel = 0;

    sig::KeyingSchedule keying() const {
        return sig::KeyingSchedule(on, off, seed, turns, turn - 1);
    }
};

std::vector<Radio> radiosOf(const std::string& path) {
    std::vector<Radio> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string kind;
        words >> kind;
        if (kind != "am" && kind != "nfm") {
            continue;
        }
        Radio r;
        std::string word;
        while (words >> word) {
            const size_t eq = word.find('=');
            const std::string key = word.substr(0, eq);
            const double value = std::stod(word.substr(eq + 1));
            if (key == "freq") {
                r.frequency = value;
            } else if (key == "level") {
                r.level = value;
            } else if (key == "on") {
                r.on = value;
            } else if (key == "off") {
                r.off = value;
            } else if (key == "seed") {
                r.seed = static_cast<uint64_t>(value);
            } else if (key == "turns") {
                r.turns = static_cast<int>(value);
            } else if (key == "turn") {
                r.turn = static_cast<int>(value);
            }
        }
        const ListenPreset* preset = Presets::preset(r.frequency);
        r.channel = preset ? preset->snap(r.frequency) : r.frequency;
        out.push_back(r);
    }
    return out;
}

std::string describe(const std::vector<Transmitter>& list) {
    std::ostringstream out;
    for (const Transmitter& t : list) {
        out << "\n    " << t.tag.toStdString() << ": " << t.offsetHz << " Hz +-" << t.offsetSD()
            << ", " << t.levelDB << " dB +-" << t.levelSD() << ", " << t.transmissions << " calls, "
            << t.samples << " samples" << (t.established() ? ", established" : "");
    }
    return out.str();
}

// The seconds a radio is keyed within [from, to].
double secondsKeyed(const Radio& r, double from, double to) {
    double on = 0;
    const sig::KeyingSchedule keying = r.keying();
    if (keying.alwaysOn()) {
        return to - from;
    }
    for (double t = from;;) {
        const sig::KeyingSchedule::Span s = keying.spanAround(t);
        if (s.start >= to) {
            break;
        }
        on += std::max(0.0, std::min(s.end, to) - std::max(s.start, from));
        t = s.end + 1e-3;
    }
    return on;
}

// Scans the scene for `seconds` of its time over `bands` and checks the fingerprints against its
// radios.
void scanAndCheck(const std::string& sceneName, const QStringList& bands, double seconds) {
    scannertest::app();
    const std::string path = kScenes + "/" + sceneName;
    msiemu::SceneFile file;
    std::string error;
    ASSERT_TRUE(msiemu::parseSceneFile(path, &file, &error)) << error;
    const std::vector<Radio> radios = radiosOf(path);
    ASSERT_FALSE(radios.empty());

    const QString logPath =
        QDir::home().filePath(QString::fromStdString(sceneName) + QStringLiteral(".json"));
    QFile::remove(logPath);
    scannertest::SceneScan scan(file.devices.at(0).scene, bands, logPath);
    scan.run(seconds);
    std::printf("%s: %d sweeps in %.0f s of scene time\n", sceneName.c_str(), scan.sweeps(),
                scan.sceneSeconds() - scannertest::SceneScan::kStartS);

    const ActivityLog& log = scan.log();
    // The scanner lists every channel a radio keys (not only the log).
    const Scanner::Snapshot snap = scan.scanner().snapshot();
    for (const Radio& r : radios) {
        const bool listed = std::any_of(
            snap.activeSignals.begin(), snap.activeSignals.end(),
            [&](const ActiveSignal& s) { return s.frequency == r.channel && s.counts(); });
        EXPECT_TRUE(listed) << static_cast<long long>(r.channel) << " Hz not listed by the scanner";
    }
    std::map<double, std::vector<Radio>> byChannel;
    for (const Radio& r : radios) {
        byChannel[r.channel].push_back(r);
    }
    size_t regulars = 0;
    for (const auto& [channel, onIt] : byChannel) {
        SCOPED_TRACE(std::to_string(static_cast<long long>(channel)) + " Hz");
        const std::vector<Transmitter> learned = log.transmitters().on(channel);
        std::vector<Transmitter> established;
        std::copy_if(learned.begin(), learned.end(), std::back_inserter(established),
                     [](const Transmitter& t) { return t.established(); });
        regulars += established.size();
        const auto logged = log.channels().find(channel);
        EXPECT_NE(logged, log.channels().end()) << "never logged";
        if (logged == log.channels().end()) {
            continue;
        }
        const ChannelActivity& c = logged->second;
        std::printf("  %.4f MHz: %lld transmissions logged;%s\n", channel / 1e6,
                    static_cast<long long>(c.count), describe(learned).c_str());

        // Each logged transmission belongs to the radio keyed then.
        std::vector<std::int64_t> callsOf(onIt.size(), 0);
        for (const Transmission& t : c.transmissions) {
            const double mid = 0.5 * (scan.sceneSecondsAt(t.start) + scan.sceneSecondsAt(t.end));
            for (size_t k = 0; k < onIt.size(); ++k) {
                const sig::KeyingSchedule::Span s = onIt[k].keying().spanAround(mid);
                if (s.start <= mid + 1 && mid - 1 <= s.end) {
                    ++callsOf[k];
                }
            }
        }
        EXPECT_EQ(static_cast<std::int64_t>(c.transmissions.size()), c.count);
        // Its time on the air, though it may be seen only in every other sweep (each call's ends
        // are known to a sweep or two: within 15 %, where half of it is what is lost when a
        // sighting stands for one sweep only).
        double keyed = 0;
        for (const Radio& r : onIt) {
            keyed += secondsKeyed(r, scannertest::SceneScan::kStartS, scan.sceneSeconds());
        }
        std::printf("    on the air %.0f s of %.0f s keyed\n", c.totalOnAir(), keyed);
        EXPECT_NEAR(c.totalOnAir(), keyed, std::max(4.0, 0.15 * keyed));

        EXPECT_EQ(established.size(), onIt.size()) << describe(learned);
        if (established.size() != onIt.size()) {
            continue;
        }
        EXPECT_EQ(learned.size(), onIt.size())
            << "no transmitter besides the radios" << describe(learned);
        // Radios and transmitters in the order of their offsets.
        std::vector<Radio> byOffset = onIt;
        std::sort(byOffset.begin(), byOffset.end(),
                  [](const Radio& a, const Radio& b) { return a.frequency < b.frequency; });
        std::sort(
            established.begin(), established.end(),
            [](const Transmitter& a, const Transmitter& b) { return a.offsetHz < b.offsetHz; });
        for (size_t k = 0; k < byOffset.size(); ++k) {
            const Radio& r = byOffset[k];
            const Transmitter& t = established[k];
            EXPECT_NEAR(t.offsetHz, r.frequency - channel, 150) << t.tag.toStdString();
            if (onIt.size() == 1) {
                EXPECT_EQ(t.transmissions, c.count);
                continue;
            }
            const auto index = static_cast<size_t>(
                std::find_if(onIt.begin(), onIt.end(),
                             [&](const Radio& x) { return x.frequency == r.frequency; })
                - onIt.begin());
            EXPECT_EQ(t.transmissions, callsOf[index]) << t.tag.toStdString();
        }
        if (onIt.size() > 1) {
            // Radios taking turns with long pauses: every logged transmission is one radio's.
            std::int64_t attributed = 0;
            for (std::int64_t n : callsOf) {
                attributed += n;
            }
            EXPECT_EQ(attributed, c.count);
        }
        if (byOffset.size() == 2) {
            // Telling them apart by strength too: the weaker radio reads weaker.
            const double apart = byOffset[1].level - byOffset[0].level;
            EXPECT_NEAR(established[1].levelDB - established[0].levelDB, apart, 3);
        }
    }
    std::vector<Transmitter> elsewhere;
    for (const Transmitter& t : log.transmitters().regulars()) {
        if (byChannel.count(t.channel) == 0) {
            elsewhere.push_back(t);
        }
    }
    EXPECT_TRUE(elsewhere.empty()) << "regulars on channels without a radio:" << [&] {
        std::ostringstream out;
        for (const Transmitter& t : elsewhere) {
            out << "\n  " << static_cast<long long>(t.channel) << " Hz" << describe({t});
        }
        return out.str();
    }();
    EXPECT_EQ(log.transmitters().regulars().size(), regulars);
}

TEST(Fingerprints, OneTransmitterPerRadioOnABandOfItsOwn) {
    scanAndCheck("transmitters.scene",
                 {QStringLiteral("air"), QStringLiteral("marine"), QStringLiteral("pmr"),
                  QStringLiteral("ham2m")},
                 360);
}

// Radios on the channels a fixed pitch of hops never heard, or never measured whole: each is
// listed, and learned, like any other.
TEST(Fingerprints, OneTransmitterPerRadioWhereHopsAreBlankedInTheMiddle) {
    scanAndCheck("blind.scene", scannertest::defaultBands(), 300);
}

// The keyings of a radio that overlap [from, to] by half a second or more.
int keyingsWithin(const Radio& r, double from, double to) {
    int n = 0;
    const sig::KeyingSchedule keying = r.keying();
    for (double t = from;;) {
        const sig::KeyingSchedule::Span s = keying.spanAround(t);
        if (s.start > to - 0.5) {
            break;
        }
        if (std::min(s.end, to) - std::max(s.start, from) >= 0.5) {
            ++n;
        }
        t = s.end + 1e-3;
    }
    return n;
}

// Two radios of one channel replying to each other within the activity log's join: the log sees
// few, long transmissions, and the fingerprints still one transmitter for each radio, whose calls
// are its turns. A radio that pauses a few seconds at times keeps one call across such pauses.
TEST(Fingerprints, TwoRadiosTalkingToEachOtherAreLearnedApart) {
    scannertest::app();
    const std::string path = kScenes + "/conversation.scene";
    msiemu::SceneFile file;
    std::string error;
    ASSERT_TRUE(msiemu::parseSceneFile(path, &file, &error)) << error;
    const std::vector<Radio> radios = radiosOf(path);
    ASSERT_EQ(radios.size(), 3u);
    const QString logPath = QDir::home().filePath(QStringLiteral("conversation.json"));
    QFile::remove(logPath);
    scannertest::SceneScan scan(file.devices.at(0).scene, scannertest::defaultBands(), logPath);
    const double seconds = 300;
    scan.run(seconds);
    const double from = scannertest::SceneScan::kStartS;
    const double to = scan.sceneSeconds();
    std::printf("conversation.scene: %d sweeps in %.0f s of scene time\n", scan.sweeps(),
                to - from);
    const ActivityLog& log = scan.log();

    // The pair: radios 0 (A, stronger, lower) and 1 (B).
    const double channel = radios[0].channel;
    ASSERT_EQ(radios[1].channel, channel);
    const auto logged = log.channels().find(channel);
    ASSERT_NE(logged, log.channels().end());
    const std::vector<Transmitter> learned = log.transmitters().on(channel);
    std::printf("  %.5f MHz: %lld transmissions logged;%s\n", channel / 1e6,
                static_cast<long long>(logged->second.count), describe(learned).c_str());
    ASSERT_EQ(learned.size(), 2u) << describe(learned);
    std::vector<Transmitter> byOffset = learned;
    std::sort(byOffset.begin(), byOffset.end(),
              [](const Transmitter& a, const Transmitter& b) { return a.offsetHz < b.offsetHz; });
    std::int64_t calls = 0;
    for (size_t k = 0; k < 2; ++k) {
        const Radio& r = radios[k];
        const Transmitter& t = byOffset[k];
        SCOPED_TRACE(t.tag.toStdString());
        EXPECT_TRUE(t.established());
        EXPECT_NEAR(t.offsetHz, r.frequency - channel, 150);
        const int turns = keyingsWithin(r, from, to);
        std::printf("    radio at %+.0f Hz: %d turns on the air, %lld calls\n",
                    r.frequency - channel, turns, static_cast<long long>(t.transmissions));
        EXPECT_LE(t.transmissions, turns + 1);
        EXPECT_GE(t.transmissions, turns - std::max(1, turns / 10));
        calls += t.transmissions;
    }
    EXPECT_NEAR(byOffset[0].levelDB - byOffset[1].levelDB, radios[0].level - radios[1].level, 3);
    EXPECT_LT(logged->second.count * 4, calls) << "the replies were not within the log's join";

    // The radio that pauses: one transmitter, whose calls are the log's transmissions.
    const Radio& lone = radios[2];
    const auto alone = log.channels().find(lone.channel);
    ASSERT_NE(alone, log.channels().end());
    const std::vector<Transmitter> its = log.transmitters().on(lone.channel);
    std::printf("  %.5f MHz: %lld transmissions logged;%s\n", lone.channel / 1e6,
                static_cast<long long>(alone->second.count), describe(its).c_str());
    ASSERT_EQ(its.size(), 1u) << describe(its);
    EXPECT_TRUE(its[0].established());
    EXPECT_EQ(its[0].transmissions, alone->second.count);
    EXPECT_LT(alone->second.count, keyingsWithin(lone, from, to)) << "no pause was joined";
    EXPECT_EQ(log.transmitters().regulars().size(), 3u);
}

TEST(Fingerprints, OneTransmitterPerRadioOverTenMinutesOfTheDemoBand) {
    scanAndCheck("demo.scene", scannertest::defaultBands(), 600);
}

}  // namespace
