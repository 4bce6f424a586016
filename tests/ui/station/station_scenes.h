// SPDX-License-Identifier: MIT
#pragma once
// Richer answers for the fake station than its defaults: a dozen on-air channels, ten band
// strips, a log, recordings and alerts. Used by the screenshots and the benchmarks.

#include <cmath>
#include <string>

namespace stationscenes {

// Writes a JSON array of whole dB levels that depends only on its arguments, so a scene looks the
// same on each run. It needs at least one cell, because the closing bracket is written along with
// the last one.
inline std::string levels(int cells, int seed) {
    std::string out = "[";
    for (int i = 0; i < cells; ++i) {
        // As 7 and 37 share no factor, exactly one cell in any 37 in a row gets the 30 dB peak,
        // and the seed moves where: seed 0 hits cells 0, 37 and 74, seed 1 starts at cell 14.
        const double peak = ((i * 7 + seed * 13) % 37 == 0) ? 30 : 0;
        const double wave = 4 * std::sin(i * 0.21 + seed) + 3 * std::sin(i * 0.057 * (seed + 1));
        // The two waves add at most 7 dB either way, so levels stay between -115 and -69. Cell 0
        // with seed 0 gives -108 + 0 + 30 + 2 = -76.
        out += std::to_string(int(-108 + wave + peak + (i % 5 == seed % 5 ? 2 : 0)));
        out += i + 1 < cells ? "," : "]";
    }
    return out;
}

// Times count back from now, so ages look the same whenever the scene is made. Texts are pasted
// into the JSON unescaped here and in the functions below, so they must hold no quote or
// backslash.
inline std::string live(long long now) {
    const char* bands[][3] = {
        {"ham2m",  "2 m",      "NFM"},
        {"pmr",    "PMR446",   "NFM"},
        {"air",    "Airband",  "AM" },
        {"marine", "Marine",   "NFM"},
        {"ham70",  "70 cm",    "NFM"},
        {"vhfbiz", "Business", "NFM"}
    };
    std::string on = "[";
    for (int i = 0; i < 12; ++i) {
        const auto& b = bands[i % 6];
        const double freq = 145'000'000.0 + i * 1'237'500.0;
        // The cast keeps the frequency a whole number; std::to_string on a double would add six
        // decimals. The first three entries are live, and entry 4 is the one digital channel.
        on += std::string(R"({"freq":)") + std::to_string((long long)freq) + R"(,"band":")" + b[0]
              + R"(","bandName":")" + b[1] + R"(","mode":")" + b[2] + R"(","snr":)"
              + std::to_string(6.5 + i * 2.3) + R"(,"bw":12500,"since":)" + std::to_string(now - 60)
              + R"(,"last":)" + std::to_string(now - i * 7) + R"(,"live":)"
              + (i < 3 ? "true" : "false") + R"(,"digital":)" + (i == 4 ? "true" : "false")
              + R"(,"count":2})" + (i < 11 ? "," : "]");
    }
    const char* strips[][4] = {
        {"fm",     "fm",     "FM broadcast",   "87500000" },
        {"air",    "air",    "Airband",        "118000000"},
        {"ham2m",  "ham2m",  "2 m",            "144000000"},
        {"marine", "marine", "Marine VHF",     "156000000"},
        {"vhfbiz", "vhfbiz", "VHF business",   "160000000"},
        {"ham70",  "ham70",  "70 cm",          "430000000"},
        {"pmr",    "pmr",    "PMR446",         "446000000"},
        {"uhfbiz", "uhfbiz", "UHF business",   "450000000"},
        {"sw",     "sw",     "Shortwave 41 m", "7200000"  },
        {"hamhf",  "hamhf",  "40 m",           "7000000"  }
    };
    std::string pan = "[";
    // The count has to match the table, and the last index in the separator test has to follow it,
    // or the array is not closed properly.
    for (int i = 0; i < 10; ++i) {
        const double lo = std::stod(strips[i][3]);
        pan += std::string(R"({"key":")") + strips[i][0] + R"(","band":")" + strips[i][1]
               + R"(","name":")" + strips[i][2] + R"(","lo":)" + std::to_string((long long)lo)
               + R"(,"hi":)" + std::to_string((long long)(lo + 2'000'000))
               + R"(,"floor":-108,"levels":)" + levels(240, i) + "}" + (i < 9 ? "," : "]");
    }
    // The detail text repeats the numbers of the loops above, 10 strips and 3 live entries, so
    // change them together.
    return std::string(R"({"app":"Sondrelix Station","version":"1.4.0","activity":"scanning",)")
           + R"("detail":"Sweeping 10 bands every 14 s; 3 channels on air.","receiver":true,)"
           + R"("receiverName":"RSP1 on the roof","onAir":)" + on + R"(,"panoramas":)" + pan + "}";
}

inline std::string history(long long now) {
    std::string feed = "[";
    for (int i = 0; i < 30; ++i) {
        // Calls run newest first, 95 seconds apart, and last 4 to 12 seconds, so none overlap.
        const long long end = now - i * 95;
        feed += R"({"freq":)" + std::to_string(145'500'000 + (i % 4) * 12'500)
                + R"(,"bandName":"2 m","mode":"NFM","start":)" + std::to_string(end - 4 - i % 9)
                + R"(,"end":)" + std::to_string(end) + R"(,"count":1})" + (i < 29 ? "," : "]");
    }
    std::string channels = "[";
    for (int i = 0; i < 12; ++i) {
        std::string profile = "[";
        for (int h = 0; h < 24; ++h) {
            // Every seventh hour is null instead of a number, shifted by channel: channel 0 has
            // gaps at hours 0, 7, 14 and 21. The other values lie between 0 and 9.
            profile +=
                (h + i) % 7 == 0 ? "null" : std::to_string(std::abs(std::sin(h * 0.4 + i)) * 9);
            profile += h < 23 ? "," : "]";
        }
        // The counts fall from 40 to 7 in steps of 3 and sum to 282, the transmissions total
        // below.
        channels += R"({"freq":)" + std::to_string(145'500'000 + i * 25'000)
                    + R"(,"bandName":"2 m","mode":"Voice FM","count":)" + std::to_string(40 - i * 3)
                    + R"(,"week":40,"last":)" + std::to_string(now - i * 300) + R"(,"starred":)"
                    + (i % 4 == 0 ? "true" : "false") + R"(,"profile":)" + profile + "}"
                    + (i < 11 ? "," : "]");
    }
    // The channels' calls add up to the calls logged; the feed holds the latest 30 of them.
    return R"({"totals":{"channels":12,"transmissions":282,"transmitters":5,"stations":2,)"
           R"("aircraft":0,"scannedSeconds":86400},"feed":)"
           + feed + R"(,"channels":)" + channels + "}";
}

inline std::string clips(long long now) {
    const char* texts[] = {"Tower, Skyhopper two-one, ready for departure runway two-seven.", "",
                           "Anyone on frequency for a radio check? Over.",
                           "Marina, this is Blue Heron requesting a berth for tonight."};
    std::string out = R"({"count":48,"transcriber":"whisper-small","clips":[)";
    // Clip 1 is the one with an empty text, and also the only one with state 0. The count of 48 is
    // deliberately independent of the four clips listed.
    for (int i = 0; i < 4; ++i) {
        out += R"({"file":"clip-)" + std::to_string(i) + R"(.wav","start":)"
               + std::to_string(now - i * 3600) + R"(,"duration":)" + std::to_string(6 + i * 5)
               + R"(,"freq":)" + std::to_string(118'100'000 + i * 13'775'000)
               + R"(,"bandName":"Airband","mode":"AM","state":)" + std::to_string(i == 1 ? 0 : 1)
               + R"(,"text":")" + texts[i] + R"("})" + (i < 3 ? "," : "]}");
    }
    return out;
}

// The ages are half a minute, a little over an hour and more than two days, newest first. In these
// raw strings a closing parenthesis directly followed by a quote ends the literal, so a body text
// must not end in one.
inline std::string alerts(long long now) {
    return R"({"alerts":[{"t":)" + std::to_string(now - 30)
           + R"(,"title":"Starred channel on air","body":"145.5000 MHz (2 m) is on air now."},)"
           + R"({"t":)" + std::to_string(now - 4000)
           + R"(,"title":"New regular transmitter","body":"A transmitter with a new fingerprint )"
           + R"(has called on 446.00625 MHz six times today, always around 8 in the morning."},)"
           + R"({"t":)" + std::to_string(now - 200000)
           + R"(,"title":"New aircraft","body":"KLM 1234 passed overhead at 11,000 ft."}]})";
}

}  // namespace stationscenes
