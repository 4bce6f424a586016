// SPDX-License-Identifier: MIT
// Channels at the hardest places of the hop plan, scanned on the emulated receiver's rendering of
// a scene on a clock of its own: on the channel nearest each hop's centre (in the blanked middle
// of that hop, so only the other set of hops sees it), and at each seam between two neighbouring
// hops (the upper end of one hop's usable span, the lower end of the next one's, and midway
// between their centres), in both sets. Every such channel is listed, on its own frequency, with
// one transmission in the activity log and its time on the air.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "scene_scan.h"

namespace {

struct Place {
    std::string what;
    double channel = 0;
};

// The 70 cm amateur band's channels nearest the places of one kind in both sets of hops, at
// least 50 kHz apart (the first place found keeps a channel).
std::vector<Place> hardPlaces(const std::string& kind) {
    Scanner planner(scannertest::defaultConfig());
    const std::vector<ListenPreset> bands = scannertest::presets({QStringLiteral("ham70")});
    planner.plan(bands);
    const ListenPreset& band = bands.at(0);
    const ClosedRange range = band.bands.at(0);
    const double rate = planner.config().sampleRate;
    const int n = planner.fftSize();
    const double bin = rate / n;
    const int lo = static_cast<int>(std::trunc((1 - Scanner::kUsableFraction) * n * 0.5));
    const double lowest = (lo - n / 2) * bin;
    const double highest = (n - lo - 1 - n / 2) * bin;
    // The first bin clear of the receiver's DC spike either side of the centre.
    const double blanked = std::trunc(20'000 / bin) * bin;
    const auto snap = [&](double f) {
        const double k = std::clamp(std::round((f - range.lower) / band.step), 0.0,
                                    std::floor((range.upper - range.lower) / band.step));
        return range.lower + k * band.step;
    };
    std::vector<Place> out;
    const auto add = [&](const std::string& what, double f) {
        if (what.find(kind) == std::string::npos || f < range.lower || f > range.upper) {
            return;
        }
        const double channel = snap(f);
        for (const Place& p : out) {
            if (std::fabs(p.channel - channel) < 50'000) {
                return;
            }
        }
        out.push_back(Place{what, channel});
    };
    for (int set = 0; set < 2; ++set) {
        const std::vector<double> hops = planner.plannedHops(set);
        const std::string name = "set " + std::to_string(set);
        for (size_t k = 0; k < hops.size(); ++k) {
            add(name + " centre", std::trunc(hops[k]));
            add(name + " below the middle", hops[k] - blanked);
            add(name + " above the middle", hops[k] + blanked);
            if (k + 1 < hops.size()) {
                add(name + " upper end", hops[k] + highest);
                add(name + " lower end", hops[k + 1] + lowest);
                add(name + " midway", (hops[k] + hops[k + 1]) / 2);
            }
        }
    }
    return out;
}

TEST(HopEdges, ChannelsAtHopCentresAndSeamsAreHeardInBothSets) {
    // Each kind of place in a scene of its own: channels nearer than 50 kHz would share hops'
    // detections.
    for (const std::string kind :
         {"centre", "upper end", "lower end", "midway", "below the middle", "above the middle"}) {
        SCOPED_TRACE(kind);
        const std::vector<Place> places = hardPlaces(kind);
        ASSERT_GE(places.size(), 2u);
        std::string text = "receiver bus=1 address=4 ports=2\nnoise level=-125 seed=7\n";
        for (size_t k = 0; k < places.size(); ++k) {
            text += "nfm freq=" + std::to_string(static_cast<long long>(places[k].channel))
                    + " level=-104 deviation=2500 seed=" + std::to_string(k + 1) + "\n";
        }
        msiemu::SceneFile file;
        std::string error;
        ASSERT_TRUE(msiemu::parseSceneText(text, "edges", &file, &error)) << error;
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        scannertest::SceneScan scan(file.devices.at(0).scene, {QStringLiteral("ham70")},
                                    folder.filePath(QStringLiteral("activity.json")));
        scan.run(40);
        const double scanned =
            scan.log().scannedSeconds(std::set<QString>{QStringLiteral("ham70")});
        std::printf("%s: %d sweeps, %.1f s scanned\n", kind.c_str(), scan.sweeps(), scanned);

        std::map<double, ActiveSignal> tracked;
        for (const ActiveSignal& s : scan.scanner().snapshot().activeSignals) {
            tracked[s.frequency] = s;
        }
        std::set<double> expected;
        for (const Place& p : places) {
            SCOPED_TRACE(p.what + " " + std::to_string(p.channel));
            expected.insert(p.channel);
            const auto s = tracked.find(p.channel);
            ASSERT_NE(s, tracked.end());
            const auto c = scan.log().channels().find(p.channel);
            ASSERT_NE(c, scan.log().channels().end());
            std::printf("  %-22s %.4f MHz: %d of %d sweeps, %lld calls, %.1f s on air\n",
                        p.what.c_str(), p.channel / 1e6, s->second.hits, s->second.sweepsSinceFirst,
                        static_cast<long long>(c->second.count), c->second.totalOnAir());
            EXPECT_TRUE(s->second.counts());
            // Always on: heard in every sweep that could see it, every other one at least.
            EXPECT_GE(2 * s->second.hits + 2, s->second.sweepsSinceFirst);
            EXPECT_EQ(c->second.count, 1);
            EXPECT_LE(c->second.totalOnAir(), scanned + 1e-6);
            EXPECT_GE(c->second.totalOnAir(), 0.9 * scanned);
        }
        for (const auto& [f, s] : tracked) {
            if (s.counts()) {
                EXPECT_EQ(expected.count(f), 1u)
                    << "listed but not on the air: " << f << " Hz, heard in " << s.hits << " of "
                    << s.sweepsSinceFirst << " sweeps";
            }
        }
    }
}

}  // namespace
