// SPDX-License-Identifier: MIT
// FM broadcasts in the hop analysis: a station is sized by the band it occupies and counted once,
// whatever its short-time spectrum looks like (a peaked hump of programme, a flat plateau, a
// carrier with pilot sidebands in a pause) and wherever it falls among the detector's floor
// segments or on the seam between two hops.
// clang-format off
#include "programme_broadcast.h"
// clang-format on

#include <gtest/gtest.h>

#include "core/scanner/occupied_extent.h"
#include "core/scanner/scanner.h"
#include "scanner_fixtures.h"
#include "scanner_fixtures_scan.h"

namespace {

namespace sig = scannertest::sig;

constexpr double kRate = 7'200'000;
constexpr int kFft = 8192;
constexpr double kBinHz = kRate / kFft;
constexpr float kNoiseDb = -100.0f;

// ---- the occupied extent on hand-made spectra -----------------------------------------------

struct Span {
    int lo, hi;
    float db;
};

std::vector<float> flat(int n, std::initializer_list<Span> spans) {
    std::vector<float> s(static_cast<size_t>(n), kNoiseDb);
    for (const Span& p : spans) {
        for (int k = p.lo; k <= p.hi; ++k) {
            s[static_cast<size_t>(k)] = p.db;
        }
    }
    return s;
}

msid_signal_t detection(int lo, int hi, int peak, float peakDb = -40.0f) {
    msid_signal_t d{};
    d.lo_bin = lo;
    d.hi_bin = hi;
    d.peak_bin = peak;
    d.centre_bin = peak;
    d.peak_db = peakDb;
    return d;
}

TEST(OccupiedExtent, WidensOverOccupiedBinsWithinItsLimits) {
    const std::vector<float> hump = flat(1024, {
                                                   {300, 700, -80.0f},
                                                   {490, 510, -40.0f}
    });
    // 100 bins 11.9 dB up, then 201 bins 12 dB up around the peak.
    const std::vector<float> edge =
        flat(1024, {
                       {300, 399, -88.1f},
                       {400, 600, -88.0f},
                       {490, 510, -40.0f}
    });
    // A carrier with sidebands 20 bins away on each side, 15 dB above the noise.
    const std::vector<float> pause =
        flat(1024, {
                       {479, 481, -85.0f},
                       {499, 501, -40.0f},
                       {519, 521, -85.0f}
    });
    const std::vector<float> empty = flat(1024, {});
    struct Row {
        const char* name;
        const std::vector<float>* db;
        int peak;
        OccupiedRule rule;
        int lo, hi;
    };
    const OccupiedRule wide{0, 1024, 12.0f, 3, 1000};
    const Row rows[] = {
        {"hump: out to the last occupied bin",             &hump,  500, wide,                                   300, 700},
        {"bins 12 dB up are occupied, 11.9 are not",       &edge,  500, wide,                                   400, 600},
        {"reach: no further than 120 bins from the peak",  &hump,  500,
         OccupiedRule{0, 1024, 12.0f, 3, 120},                                                                  380, 620},
        {"search limits",                                  &hump,  500, OccupiedRule{350, 650, 12.0f, 3, 1000}, 350, 649},
        {"pause: a gap of 17 bins is bridged with 17",     &pause, 500,
         OccupiedRule{0, 1024, 12.0f, 17, 1000},                                                                479, 521},
        {"pause: a gap of 17 bins is not bridged with 16", &pause, 500,
         OccupiedRule{0, 1024, 12.0f, 16, 1000},                                                                499, 501},
        {"never narrower than the detection",              &empty, 500, wide,                                   499, 501},
    };
    const std::vector<float> floor(1024, kNoiseDb);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The detector's extent: the top of the signal around its peak.
        const msid_signal_t d = row.db == &pause || row.db == &empty
                                    ? detection(row.peak - 1, row.peak + 1, row.peak)
                                    : detection(row.peak - 10, row.peak + 10, row.peak);
        const BinExtent e = occupiedExtent(row.db->data(), floor.data(), d, row.rule);
        EXPECT_EQ(e.lo, row.lo);
        EXPECT_EQ(e.hi, row.hi);
    }
}

TEST(OccupiedExtent, PartsOfOneStationMergeIntoTheStrongestOthersStay) {
    // A carrier with a pilot sideband on each side (three detections), a second station further
    // up, and a detection outside the band between them.
    const std::vector<float> db = flat(
        1024, {
                  {179, 181, -70.0f},
                  {199, 201, -40.0f},
                  {219, 221, -70.0f},
                  {600, 700, -60.0f}
    });
    const std::vector<float> floor(1024, kNoiseDb);
    msid_signal_t d[] = {detection(179, 181, 180, -70.0f), detection(199, 201, 200, -40.0f),
                         detection(219, 221, 220, -70.0f), detection(400, 402, 401, -50.0f),
                         detection(640, 660, 650, -60.0f)};
    const int kept =
        sizeBroadcasts(d, 5, db.data(), floor.data(), 1000.0, OccupiedRule{0, 1024, 12.0f, 20, 100},
                       [](const msid_signal_t& s) { return s.peak_bin != 401; });
    ASSERT_EQ(kept, 3);
    EXPECT_EQ(d[0].peak_bin, 200);
    EXPECT_EQ(d[0].lo_bin, 179);
    EXPECT_EQ(d[0].hi_bin, 221);
    EXPECT_DOUBLE_EQ(d[0].bandwidth_hz, 43'000.0);
    EXPECT_EQ(d[1].peak_bin, 401);  // outside the band: untouched
    EXPECT_EQ(d[1].hi_bin, 402);
    EXPECT_EQ(d[2].lo_bin, 600);
    EXPECT_EQ(d[2].hi_bin, 700);
}

// ---- whole hops -----------------------------------------------------------------------------

Scanner fmScanner() {
    ScanConfig config = scannertest::defaultConfig();
    config.sampleRate = kRate;
    config.fftSize = kFft;
    return Scanner(config);
}

// The stations a sweep report lists when two sweeps in a row saw `seen` (a broadcast is listed
// from its second).
std::set<double> stationsOf(Scanner& scan, const std::vector<double>& seen) {
    const std::set<double> detected(seen.begin(), seen.end());
    scan.finishSweep(detected, Timestamp{}, {QStringLiteral("fm")});
    const SweepReport r = scan.finishSweep(detected, Timestamp{}, {QStringLiteral("fm")});
    std::set<double> out;
    for (const auto& s : r.stations) {
        out.insert(s.frequency);
    }
    return out;
}

TEST(HopAnalysisBroadcast, HandMadeHumpIsSizedByItsBandOnlyInTheFmBand) {
    // A hump falling 0.4 dB per bin from 50 dB above the noise: its top 10 dB are 51 bins
    // (45 kHz, too narrow for a station), the band it fills is 191 bins (168 kHz).
    const auto humpAt = [](double centreHz, double carrierHz) {
        std::vector<float> db(kFft, kNoiseDb);
        const int c = static_cast<int>(std::lround((carrierHz - centreHz) / kBinHz + kFft / 2));
        for (int k = c - 130; k <= c + 130; ++k) {
            db[static_cast<size_t>(k)] = std::max(kNoiseDb, -50.0f - 0.4f * std::abs(k - c));
        }
        return db;
    };
    Scanner scan = fmScanner();
    scan.plan(scannertest::presets({QStringLiteral("fm"), QStringLiteral("air")}));
    const double fmCentre = 98'000'000 - 1'000'000;
    const auto fmSeen = scan.analyse(humpAt(fmCentre, 98'000'000).data(), fmCentre);
    EXPECT_EQ(fmSeen, std::vector<double>{98'000'000});
    const double airCentre = 125'000'000 - 1'000'000;
    const auto airSeen = scan.analyse(humpAt(airCentre, 125'000'000).data(), airCentre);
    EXPECT_EQ(airSeen, std::vector<double>{125'000'000});
    EXPECT_EQ(stationsOf(scan, fmSeen), std::set<double>{98'000'000});
    for (const ActiveSignal& s : scan.snapshot().activeSignals) {
        SCOPED_TRACE(s.frequency);
        EXPECT_NEAR(s.bandwidth, s.presetID == QStringLiteral("fm") ? 191 * kBinHz : 51 * kBinHz,
                    2 * kBinHz);
    }
}

// Sixteen frames of one hop: the stations (frequency, level in dB above the noise in 200 kHz,
// source) on white noise.
using Make = std::function<std::unique_ptr<sig::Source>(double offset, double amplitude)>;
struct OnAir {
    double frequency;
    double levelDb;
    Make make;
};

std::vector<float> hop(double centre, const std::vector<OnAir>& stations) {
    constexpr double noise = 1e-6;
    const size_t pairs = 16 * static_cast<size_t>(kFft);
    std::vector<float> iq(2 * pairs, 0.0f), part(2 * pairs);
    for (const OnAir& s : stations) {
        const double amplitude = std::sqrt(std::pow(10.0, s.levelDb / 10) * noise * 200e3 / kRate);
        s.make(s.frequency - centre, amplitude)->generate(part.data(), pairs);
        for (size_t i = 0; i < iq.size(); ++i) {
            iq[i] += part[i];
        }
    }
    std::mt19937_64 rng(11);
    sig::addNoise(iq.data(), pairs, noise, rng);
    return iq;
}

// A stretch of programme-like audio, rendered from a time of the programme.
Make programme(scannertest::ProgrammeBroadcast::Style style, double startS) {
    return [style, startS](double offset, double amplitude) {
        struct Stretch : sig::Source {
            scannertest::ProgrammeBroadcast p;
            double offset, amplitude, t;
            Stretch(scannertest::ProgrammeBroadcast b, double o, double a, double s)
                : p(std::move(b)), offset(o), amplitude(a), t(s) {}
            void generate(float* iq, size_t pairs) override {
                p.render(iq, pairs, kRate, offset, amplitude, t);
            }
        };
        return std::make_unique<Stretch>(scannertest::ProgrammeBroadcast(5, style), offset,
                                         amplitude, startS);
    };
}

// The generated band's broadcast: a 400 Hz triangle sweeping the carrier evenly over +-64.5 kHz.
std::unique_ptr<sig::Source> triangle(double offset, double amplitude) {
    sig::WfmProgram program;
    for (int k = 0; k < 5; ++k) {
        const double n = 2 * k + 1;
        program.left.push_back({400 * n, 8 / (M_PI * M_PI) / (n * n), M_PI / 2});
    }
    program.right = program.left;
    program.stereo = false;
    return std::make_unique<sig::WfmSource>(sig::Clock{kRate}, offset, amplitude, program);
}

// A programme pause: carrier, pilot and RDS only.
std::unique_ptr<sig::Source> silence(double offset, double amplitude) {
    sig::WfmProgram program;
    program.left = sig::tone(1000, 0.0);
    program.right = program.left;
    program.rds = true;
    return std::make_unique<sig::WfmSource>(sig::Clock{kRate}, offset, amplitude, program);
}

// A pause on a mono station: no pilot, so the RDS sidebands stand 57 kHz from a bare carrier.
std::unique_ptr<sig::Source> monoSilence(double offset, double amplitude) {
    sig::WfmProgram program;
    program.left = sig::tone(1000, 0.0);
    program.right = program.left;
    program.stereo = false;
    program.rds = true;
    return std::make_unique<sig::WfmSource>(sig::Clock{kRate}, offset, amplitude, program);
}

TEST(HopAnalysisBroadcast, AStationIsReportedWhereverItFallsAmongTheFloorSegments) {
    using Style = scannertest::ProgrammeBroadcast::Style;
    struct Kind {
        const char* name;
        Make make;
    };
    const Kind kinds[] = {
        {"triangle plateau", &triangle             },
        {"music",            programme(Style::music, 12.0)},
        {"speech",                  programme(Style::speech,                                 3.7)},
        {"pause",              &silence   },
        {"mono pause",&monoSilence               },
    };
    // Offsets of the station from the hop centre: across one 128-bin floor segment, and on the
    // seam with the next hop, where the usable bins end 10 kHz above the carrier.
    std::vector<double> offsets;
    for (int k = 0; k < 8; ++k) {
        offsets.push_back(1'000'000 + 16 * k * kBinHz);
    }
    offsets.push_back(kRate * Scanner::kUsableFraction / 2 - 10'000);
    for (const Kind& kind : kinds) {
        for (double offset : offsets) {
            SCOPED_TRACE(kind.name);
            SCOPED_TRACE(offset);
            Scanner scan = fmScanner();
            scan.plan(scannertest::presets({QStringLiteral("fm")}));
            const double centre = 98'000'000 - offset;
            const std::vector<float> iq = hop(centre, {
                                                          {98'000'000, 35, kind.make}
            });
            const auto seen = scan.analyseFrames(iq.data(), 16, centre);
            EXPECT_EQ(seen, std::vector<double>{98'000'000});
            EXPECT_EQ(stationsOf(scan, seen), std::set<double>{98'000'000});
        }
    }
}

TEST(HopAnalysisBroadcast, NeighboursTwoHundredKilohertzApartAreTwoStations) {
    using Style = scannertest::ProgrammeBroadcast::Style;
    Scanner scan = fmScanner();
    scan.plan(scannertest::presets({QStringLiteral("fm")}));
    const double centre = 97'000'000;
    const std::vector<float> iq = hop(
        centre, {
                    {98'000'000, 40, programme(Style::music, 20.0)},
                    {98'200'000,          30,   &triangle             }
    });
    const auto seen = scan.analyseFrames(iq.data(), 16, centre);
    EXPECT_EQ(std::set<double>(seen.begin(), seen.end()),
              (std::set<double>{98'000'000, 98'200'000}));
    EXPECT_EQ(stationsOf(scan, seen), (std::set<double>{98'000'000, 98'200'000}));
}

}  // namespace
