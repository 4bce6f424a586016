// SPDX-License-Identifier: MIT
// sx-fake-station: a stand-in receiving station on 127.0.0.1 for demos and manual tests.
//   sx-fake-station [--port N] [--scene NAME]
// Scenes: "station" (a working station, code 123456), "flaky" (the stream drops every 10 s),
// "starting" (the stream reports that it is starting for 3 s), "alerts" (a new alert every
// 30 s), "wide-audio" (audio at 16 kHz), "lived-in" (the alerts of "alerts" from a station with a
// long name that reports a long detail text). Every scene offers a few recordings with sound and
// a log of recent calls.
// Runs until interrupted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "fake_station.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) {
    g_stop = 1;
}

int usage() {
    std::fprintf(stderr,
                 "usage: sx-fake-station [--port N] [--scene station|flaky|starting|"
                 "alerts|wide-audio|lived-in]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 8457;
    std::string scene = "station";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (!end || *end != '\0' || value < 0 || value > 65535) {
                return usage();
            }
            port = static_cast<int>(value);
        } else if (std::strcmp(argv[i], "--scene") == 0 && i + 1 < argc) {
            scene = argv[++i];
        } else {
            return usage();
        }
    }
    fakestation::StreamPlan plan;
    if (scene == "flaky") {
        plan.fault = fakestation::StreamPlan::Fault::CloseAfter;
        plan.seconds = 10.0;
    } else if (scene == "starting") {
        plan.startState = "starting";
    } else if (scene == "wide-audio") {
        plan.synthOptions.audioRate = 16'000;
    } else if (scene != "station" && scene != "alerts" && scene != "lived-in") {
        return usage();
    }
    const bool livedIn = scene == "lived-in";
    fakestation::StationIdentity identity;
    if (livedIn) {
        identity.name = "Roof/East, the mast above the old harbour master's office";
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    try {
        fakestation::FakeStation station(identity, port);
        station.setStreamPlan(plan);
        if (livedIn) {
            auto live = nlohmann::json::parse(fakestation::FakeStation::defaultLive());
            live["detail"] =
                "Sweeping 4 bands (airband, marine, PMR446 and 2 m) every 2.5 seconds since "
                "Tuesday morning, with the preamplifier on and the squelch at 12 dB";
            station.setLive(live.dump());
        }
        // Every scene has recordings to play and a log of calls heard in the last hours.
        const auto started = static_cast<long long>(std::time(nullptr));
        fakestation::offerSceneRecordings(station, started);
        station.setHistory(fakestation::stationLog(static_cast<double>(started - 60)));
        std::printf("Fake station \"%s\" on %s, pairing code %s, scene %s\n",
                    station.identity().name.c_str(), station.baseText().c_str(),
                    station.identity().code.c_str(), scene.c_str());
        std::fflush(stdout);
        int tick = 0;
        while (!g_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if ((scene == "alerts" || livedIn) && ++tick % 300 == 0) {
                const long long now = static_cast<long long>(std::time(nullptr));
                station.setAlerts("{\"alerts\":[{\"t\":" + std::to_string(now)
                                  + ",\"title\":\"Channel on air\",\"body\":\"145.500 MHz is "
                                    "busy\"}]}");
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sx-fake-station: %s\n", e.what());
        return 1;
    }
    return 0;
}
