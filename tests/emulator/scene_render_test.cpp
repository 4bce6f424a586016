// SPDX-License-Identifier: MIT
// What the emulated receiver's programme sources put on the air, rendered without a bus: an FM
// station whose RDS the receiver library decodes, keyed voice channels that keep to their
// schedule, aircraft bursts that do not depend on how the stream is cut into blocks, and the
// 1090 MHz traffic written as 2 MS/s cu8 for tools.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keying.h"
#include "msi_emulator.h"
#include "msid.h"
#include "scoped_env.h"

namespace sig = sondrelix::signals;

namespace {

const std::string kDemo = std::string(SONDRELIX_SCENES_DIR) + "/demo.scene";

msiemu::SceneDevice parse(const std::string& text) {
    msiemu::SceneFile file;
    std::string error;
    EXPECT_TRUE(msiemu::parseSceneText(text, "test", &file, &error)) << error;
    return file.devices.empty() ? msiemu::SceneDevice{} : file.devices[0];
}

// Renders `seconds` from scene time t0 in blocks of `block` samples, as a receiver would.
std::vector<std::complex<float>> render(const msiemu::Scene& scene, double t0, double seconds,
                                        double sps, double tunedHz, size_t block,
                                        double gainDb = 0.0) {
    std::vector<std::complex<float>> iq(static_cast<size_t>(seconds * sps));
    for (size_t done = 0; done < iq.size(); done += block) {
        const size_t n = std::min(block, iq.size() - done);
        msiemu::renderScene(scene, t0 + static_cast<double>(done) / sps, sps, tunedHz, gainDb,
                            iq.data() + done, n);
    }
    return iq;
}

TEST(SceneRender, DemoStationRdsDecodesFromTheReceiverBand) {
    msiemu::SceneFile file;
    std::string error;
    ASSERT_TRUE(msiemu::parseSceneFile(kDemo, &file, &error)) << error;
    // The whole demo band around 104.6 MHz at 2.4 MS/s; the station sits 300 kHz up.
    constexpr double kSps = 2'400'000.0;
    const auto iq = render(file.devices[0].scene, 20.0, 6.0, kSps, 104'600'000.0, 336, 40.0);
    std::unique_ptr<msid_demod_t, void (*)(msid_demod_t*)> demod(msid_demod_new(kSps),
                                                                 msid_demod_free);
    std::unique_ptr<msid_rds_t, void (*)(msid_rds_t*)> rds(msid_rds_new(), msid_rds_free);
    msid_demod_set_offset(demod.get(), 300'000.0);
    constexpr size_t kBlock = 24'000;
    for (size_t done = 0; done + kBlock <= iq.size(); done += kBlock) {
        msid_demod_process(demod.get(), reinterpret_cast<const float*>(iq.data() + done), kBlock,
                           nullptr, 0);
        size_t count = 0;
        const float* mpx = msid_demod_mpx(demod.get(), &count);
        msid_rds_process(rds.get(), mpx, count);
    }
    msid_rds_info_t info{};
    msid_rds_info(rds.get(), &info);
    ASSERT_EQ(info.ps_valid, 1);
    EXPECT_STREQ(info.ps, "SKYLARK");
    EXPECT_EQ(info.tp, 1);
    EXPECT_EQ(info.block_errors, 0u);
}

TEST(SceneRender, KeyedChannelsFollowTheirScheduleAndStayInTheirBand) {
    struct Row {
        const char* name;
        const char* line;
        double on, off;
        uint64_t seed;
    };
    const Row rows[] = {
        {"narrow_fm", "nfm freq=446006250 level=-20 on=4 off=5 seed=41", 4, 5, 41},
        {"am",        "am freq=446006250 level=-20 on=3 off=7 seed=21",  3, 7, 21},
    };
    // A narrow band is enough to see the channel: 300 kS/s keeps the test quick.
    constexpr double kSps = 300'000.0;
    constexpr double kChunkS = 0.05;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const msiemu::SceneDevice rx = parse(std::string("receiver\n") + row.line);
        const sig::KeyingSchedule keying(row.on, row.off, row.seed);
        const auto iq = render(rx.scene, 100.0, 30.0, kSps, 446'000'000.0, 504);
        const auto per = static_cast<size_t>(kChunkS * kSps);
        int onChunks = 0, offChunks = 0;
        for (size_t c = 0; c + per <= iq.size(); c += per) {
            double power = 0.0;
            for (size_t k = c; k < c + per; ++k) {
                power += std::norm(iq[k]);
            }
            power /= static_cast<double>(per);
            const double t = 100.0 + static_cast<double>(c) / kSps;
            const sig::KeyingSchedule::Span s = keying.spanAround(t);
            if (s.start >= t + kChunkS) {
                EXPECT_EQ(power, 0.0) << t;
                ++offChunks;
            } else if (s.start + 0.01 <= t && t + kChunkS + 0.01 <= s.end) {
                // A constant envelope in FM; AM's carrier plus its sidebands.
                const double carrier = 0.01;  // -20 dB
                EXPECT_NEAR(power, carrier, row.line[0] == 'n' ? 1e-4 : 0.5 * carrier) << t;
                ++onChunks;
            }
        }
        EXPECT_GT(onChunks, 30);
        EXPECT_GT(offChunks, 30);
        // Ten megahertz away nothing of it is rendered.
        const auto far = render(rx.scene, 100.0, 0.1, kSps, 456'000'000.0, 504);
        for (const auto& v : far) {
            ASSERT_EQ(v, std::complex<float>{});
        }
    }
}

// A receiver sampling 2.4 MS/s draws a signal only when all of it lies inside its band: a station
// at 105.6 MHz whose edge reached into a band centred 1.25 MHz below it came out, folded over, at
// 103.2 MHz.
TEST(SceneRender, OnlySignalsInsideTheSampledBandAreDrawn) {
    struct Row {
        const char* name;
        const char* line;
        double tunedHz;
        bool drawn;
    };
    const Row rows[] = {
        {"station_inside",                "fm freq=105600000 level=-20",      104'550'000, true },
        {"station_whose_edge_reaches_in", "fm freq=105600000 level=-20",      104'350'000, false},
        {"data_carrier_inside",           "digital freq=446156250 level=-20", 445'000'000, true },
        {"data_carrier_across_the_edge",  "digital freq=446156250 level=-20", 444'960'000, false},
        {"voice_channel_below_the_band",  "am freq=118700000 level=-20",      119'898'000, false},
    };
    constexpr double kSps = 2'400'000.0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const msiemu::SceneDevice rx = parse(std::string("receiver\n") + row.line);
        const auto iq = render(rx.scene, 10.0, 0.01, kSps, row.tunedHz, 336);
        double power = 0.0;
        for (const auto& v : iq) {
            power += std::norm(v);
        }
        EXPECT_EQ(power > 0.0, row.drawn) << power;
    }
}

// A programme signal's averaged spectrum (16 frames of 8192 points at 7.2 MS/s, as the scanner
// takes one hop) at several moments: the highest level found in a band of offsets from the
// carrier, relative to the spectrum's peak, in dB.
double strayLevelDb(const msiemu::SceneDevice& rx, double carrierHz, double nearHz, double farHz) {
    constexpr double kSps = 7'200'000.0;
    constexpr int kFft = 8192;
    const double tunedHz = carrierHz - 1'000'000.0;
    std::unique_ptr<msid_spectrum_t, void (*)(msid_spectrum_t*)> spectrum(msid_spectrum_new(kFft),
                                                                          msid_spectrum_free);
    std::vector<float> db(kFft);
    double worst = -300.0;
    for (double t : {2.0, 5.5, 9.0, 12.5, 16.0, 19.5, 23.0, 26.5}) {
        // A little more than 16 frames: the rounding of the length must not cut the last one.
        const auto iq = render(rx.scene, t, 16.5 * kFft / kSps, kSps, tunedHz, 336);
        if (iq.size() < 16u * kFft) {
            ADD_FAILURE() << "rendered " << iq.size() << " samples";
            return 0.0;
        }
        msid_spectrum_average(spectrum.get(), reinterpret_cast<const float*>(iq.data()), 16,
                              db.data());
        const float peak = *std::max_element(db.begin(), db.end());
        for (int k = 0; k < kFft; ++k) {
            const double offset = std::fabs((k - kFft / 2) * kSps / kFft + tunedHz - carrierHz);
            if (offset >= nearHz && offset <= farHz) {
                worst = std::max(worst, static_cast<double>(db[static_cast<size_t>(k)] - peak));
            }
        }
    }
    return worst;
}

// What a transmitter puts beside its own channel: a broadcast's multiplex read between its
// samples left RDS lines 171 kHz either side of the carrier, and an AM voice with its limiter's
// harmonics and the images of its 24 kHz audio reached 25 kHz and more either side, where the
// scanner took them for the neighbouring channels.
TEST(SceneRender, ProgrammeSignalsStayInsideTheirChannel) {
    struct Row {
        const char* name;
        const char* line;
        double carrierHz, nearHz, farHz;
        double limitDb;
    };
    // Measured before the mend: -65 dB (broadcasts), -32 dB (AM), -45 dB (narrow FM).
    const Row rows[] = {
        {"mono_talk_station_with_rds",
         "fm freq=99200000 level=-20 ps=\"NEWS 99\" style=speech stereo=no seed=14",          99'200'000,
         130'000,                                                                                                  600'000, -75},
        {"stereo_music_station",       "fm freq=99200000 level=-20 ps=\"SKYLARK\" seed=15",   99'200'000,
         130'000,                                                                                                  600'000, -75},
        {"airband_am_voice",           "am freq=118700000 level=-20 seed=21",                 118'700'000, 12'500, 100'000,
         -60                                                                                                                   },
        {"marine_fm_voice",            "nfm freq=156800000 level=-20 deviation=5000 seed=31", 156'800'000,
         20'000,                                                                                                   100'000, -60},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const msiemu::SceneDevice rx = parse(std::string("receiver\n") + row.line);
        const double stray = strayLevelDb(rx, row.carrierHz, row.nearHz, row.farHz);
        EXPECT_LT(stray, row.limitDb);
    }
}

TEST(SceneRender, AircraftBurstsDoNotDependOnBlockSize) {
    const char* text =
        "receiver\naircraft icao=406A1B callsign=DMO101 lat=52 lon=0 level=-20\n"
        "aircraft icao=43C81F callsign=FEN33 lat=52.2 lon=0.1 level=-26\n";
    const msiemu::SceneDevice a = parse(text), b = parse(text);
    const auto small = render(a.scene, 3.0, 1.0, 6'000'000.0, 1'090'000'000.0, 252);
    const auto large = render(b.scene, 3.0, 1.0, 6'000'000.0, 1'090'000'000.0, 504 * 7);
    ASSERT_EQ(small.size(), large.size());
    size_t pulses = 0;
    for (size_t k = 0; k < small.size(); ++k) {
        ASSERT_EQ(small[k], large[k]) << k;
        pulses += std::norm(small[k]) > 0.0f;
    }
    EXPECT_GT(pulses, 1000u);
}

struct Heard {
    std::multiset<sig::Squitter> messages;
};

void onMessage(const uint8_t* msg, void* user, float) {
    sig::Squitter s;
    std::copy(msg, msg + s.size(), s.begin());
    static_cast<Heard*>(user)->messages.insert(s);
}

TEST(SceneRender, TrafficFileCarriesEveryAircraftsSquitters) {
    msiemu::SceneFile file;
    std::string error;
    ASSERT_TRUE(msiemu::parseSceneFile(kDemo, &file, &error)) << error;
    testsupport::TempDir dir;
    const std::string path = dir.file("traffic.cu8");
    constexpr double kSeconds = 6.0;
    ASSERT_TRUE(
        msiemu::writeModesTrafficCu8(file.devices[0].scene, 0.0, kSeconds, 70.0, path, &error))
        << error;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), static_cast<size_t>(2 * kSeconds * 2'000'000));
    // The detector wants 6 MS/s: each 2 MS/s sample becomes three.
    Heard heard;
    msid_modes_t* detector = msid_modes_new(onMessage, &heard);
    std::vector<float> mag;
    for (size_t k = 0; k + 1 < bytes.size(); k += 2) {
        const float m = std::hypot((bytes[k] - 127.5f) / 127.5f, (bytes[k + 1] - 127.5f) / 127.5f);
        mag.insert(mag.end(), 3, m);
        if (mag.size() >= 300'000 || k + 3 >= bytes.size()) {
            msid_modes_process_mag(detector, mag.data(), mag.size());
            mag.clear();
        }
    }
    msid_modes_free(detector);

    size_t sent = 0, received = 0;
    for (const sig::Flight& f : file.devices[0].aircraft) {
        SCOPED_TRACE(f.callsign);
        std::vector<sig::TimedSquitter> due;
        sig::squittersBetween(f, 0.0, kSeconds - sig::kSquitterSeconds, due);
        sent += due.size();
        std::set<int> kinds;  // 4 identity, 11 even, 12 odd, 19 velocity
        for (const sig::TimedSquitter& s : due) {
            const auto it = heard.messages.find(s.message);
            if (it != heard.messages.end()) {
                heard.messages.erase(it);
                ++received;
                const int tc = s.message[4] >> 3;
                kinds.insert(tc == 11 ? 11 + ((s.message[6] >> 2) & 1) : tc);
            }
        }
        EXPECT_EQ(kinds, (std::set<int>{4, 11, 12, 19}));
    }
    // Only scheduled messages, and nearly all of them (bursts of two aircraft may collide).
    EXPECT_TRUE(heard.messages.empty()) << heard.messages.size() << " unscheduled";
    EXPECT_GE(static_cast<double>(received), 0.95 * static_cast<double>(sent));

    // Arguments out of range write nothing.
    const std::string none = dir.file("none.cu8");
    EXPECT_FALSE(
        msiemu::writeSceneCu8(file.devices[0].scene, 1.09e9, 0.0, 0.0, 1.0, 0.0, none, &error));
    EXPECT_FALSE(std::ifstream(none).good());
}

}  // namespace
