// SPDX-License-Identifier: MIT
// Every band of the plan, scanned alone with a transmitter on the first and on the last channel of
// each of its ranges: each is found on its own channel, in that band. (PMR446 channel 1, the
// lower edge of its band and the channel most walkie-talkies start on, was heard one channel up
// or not at all.)
// clang-format off
#include "msi_emulator.h"
// clang-format on

#include <cmath>
#include <complex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "core/scanner/scanner.h"
#include "scanner_fixtures.h"
#include "scanner_fixtures_scan.h"

namespace {

// A transmitter of the band's kind on `channel`, always on.
std::shared_ptr<msiemu::SignalSource> transmitterOn(const ListenPreset& band, double channel,
                                                    uint64_t seed) {
    if (band.mode == DemodMode::wfm) {
        msiemu::BroadcastStation station;
        station.freqHz = channel;
        station.levelDb = -90;
        station.seed = seed;
        return msiemu::makeBroadcast(station);
    }
    msiemu::VoiceChannel voice;
    voice.freqHz = channel;
    voice.levelDb = -100;
    // The sideband band has AM on it here: the emulator speaks no sideband, and a carrier shows
    // best whether its channel is found on a grid finer than the scanner's bins.
    voice.am = band.mode != DemodMode::nfm;
    voice.deviationHz = 2500;
    voice.seed = seed;
    return msiemu::makeVoiceChannel(voice);
}

}  // namespace

TEST(BandEdges, TheFirstAndLastChannelOfEveryRangeAreFoundOnTheirOwnChannel) {
    for (const ListenPreset& band : Presets::all()) {
        SCOPED_TRACE(band.id.toStdString());
        msiemu::Scene scene;
        scene.sources.push_back(msiemu::makeNoise(-125, 7));
        std::set<double> channels;
        for (const ClosedRange& range : band.bands) {
            const double last =
                range.lower + band.step * std::floor((range.upper - range.lower) / band.step);
            for (double channel : {range.lower, last}) {
                if (scannertest::tunerReaches(static_cast<std::uint64_t>(channel))) {
                    channels.insert(channel);
                    scene.sources.push_back(transmitterOn(band, channel, channels.size()));
                }
            }
        }
        Scanner scan(scannertest::defaultConfig());
        scan.plan({band});
        const double rate = scan.config().sampleRate;
        std::vector<std::complex<float>> iq(Scanner::kAverages
                                            * static_cast<size_t>(scan.fftSize()));
        double t = 1.0;
        for (int sweep = 0; sweep < 2; ++sweep) {
            std::set<double> seen;
            for (double hop : scan.plannedHops()) {
                std::fill(iq.begin(), iq.end(), std::complex<float>{});
                msiemu::renderScene(scene, t, rate, hop, 60, iq.data(), iq.size());
                t += 0.03;
                for (double c : scan.analyseFrames(reinterpret_cast<const float*>(iq.data()),
                                                   Scanner::kAverages, hop)) {
                    seen.insert(c);
                }
            }
            scan.finishSweep(seen, Timestamp{}, {band.id});
        }
        // Tracked, in both sweeps, in this band: nothing else, and nothing a channel off.
        std::set<double> found;
        std::ostringstream all;
        for (const ActiveSignal& s : scan.snapshot().activeSignals) {
            all << " " << static_cast<long long>(s.frequency) << "/" << s.presetID.toStdString()
                << "/" << s.hits;
            if (s.hits == 2 && s.presetID == band.id) {
                found.insert(s.frequency);
            }
        }
        EXPECT_EQ(found, channels) << "tracked:" << all.str();
        EXPECT_EQ(scan.snapshot().activeSignals.size(), channels.size()) << "tracked:" << all.str();
    }
}
