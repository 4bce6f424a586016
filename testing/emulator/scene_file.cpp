// SPDX-License-Identifier: MIT
// Scene files for running the program on the emulated bus. One statement per line, "#" starts a
// comment, values are key=value; a value with spaces goes in double quotes (rt="News at six").
// Bracketed keys may be left out.
//
//   receiver bus=20 address=5 ports=1.3       an MSi2500 receiver (vid/pid may be given)
//   device bus=1 address=3 ports=2 vid=046d pid=c52b   a foreign device, listed but not a receiver
//   tone freq=100100000 level=-60             carrier at an absolute frequency (dB at 0 dB gain)
//   noise level=-100 [seed=1]                 white noise
//   dc i=0.01 q=-0.01                         DC offsets, full scale 1.0
//   iq gain=1.02 phase=0.03                   Q amplitude ratio and phase error in radians
//   ppm value=10                              crystal error
//   after seconds=5 action=unplug             later, unplug | plug | stall | resume this receiver,
//                                             or make its block counter jump back | skip 64
//                                             blocks (seconds from loading the scene)
//
//   fm freq=104900000 [level=-60] [ps="SKYLARK"] [rt="text"] [pi=C0F1] [pty=10] [tp=no]
//      [style=music|speech] [stereo=yes] [seed=1]
//       FM broadcast station: programme audio with pre-emphasis, stereo pilot and L-R, and RDS
//       (name up to 8, text up to 64 printable ASCII characters) when it has a name or a text.
//       pi defaults to C000 plus the frequency in 100 kHz steps.
//   nfm freq=446006250 [level=-70] [deviation=2500] [on=4 off=10] [seed=1] [turns=1 turn=1]
//   am freq=118700000 [level=-70] [depth=0.8] [on=3 off=9] [seed=1] [turns=1 turn=1]
//       a voice channel in narrow FM or AM; with on= and off= it keys on for about `on` seconds
//       and off for about `off` (each varying by up to half, drawn from the seed); without them
//       it is always on. Radios that take turns on one channel give the same on, off and seed,
//       turns= their number and turn= which of them each is (1 to turns): each keys every
//       turns-th transmission of the pattern, so they never transmit at once
//   digital freq=446156250 [level=-75] [width=20000] [seed=1]
//       an always-on data carrier: a flat noise-like block `width` Hz wide
//   aircraft icao=4CA2D1 lat=52.1 lon=-0.3 [callsign=EIN153] [alt=30000] [track=90] [speed=400]
//            [vrate=0] [category=3] [level=-65] [repeat=900]
//       an aircraft flying from (lat, lon) at scene start on a constant track (degrees), ground
//       speed (knots) and vertical rate (ft/min), sending identification, airborne position
//       and velocity squitters on 1090 MHz; every `repeat` seconds it starts over as a new
//       flight with a new address (0: never)
//
// Scene statements apply to the receiver declared last. Levels are dB relative to full scale at
// 0 dB receiver gain. Programme signals and aircraft run on the scene's clock, which starts when
// the scene is loaded.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "msi_emulator.h"
#include "scene_words.h"

namespace msiemu {
namespace {

bool parseHex16(const std::string& text, uint16_t* out) {
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str(), &end, 16);
    if (text.empty() || *end != '\0' || v > 0xFFFF) {
        return false;
    }
    *out = static_cast<uint16_t>(v);
    return true;
}

bool parsePorts(const std::string& text, std::vector<uint8_t>* out) {
    out->clear();
    std::stringstream ss(text);
    std::string part;
    while (std::getline(ss, part, '.')) {
        double v = 0;
        if (!parseSceneNumber(part, &v) || v < 1 || v > 255 || v != std::floor(v)) {
            return false;
        }
        out->push_back(static_cast<uint8_t>(v));
    }
    return !out->empty() && out->size() <= 7;
}

bool printable(char c) {
    return c >= 0x20 && c < 0x7F;
}

bool callsignChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
}

constexpr double kMaxHz = 2e9;

// Reads freq, level and the keying pair shared by the programme statements.
bool carrier(SceneWords& w, double defaultLevel, double* freq, double* level) {
    return w.number("freq", 0, 1, kMaxHz, freq, true)
           && w.number("level", defaultLevel, -200, 0, level);
}

bool keying(SceneWords& w, double* on, double* off) {
    if (w.has("on") != w.has("off")) {
        *on = 0;
        return w.number(w.has("on") ? "off" : "on", 0, 0, 0, off, true);
    }
    return w.number("on", 0, 0.01, 3600, on) && w.number("off", 0, 0, 3600, off);
}

// The statements of programme signals and aircraft; false with the message in w.error().
bool programme(SceneWords& w, SceneDevice& device) {
    const std::string& verb = w.verb();
    double freq = 0, level = 0;
    uint64_t seed = 1;
    if (verb == "fm") {
        BroadcastStation s;
        std::string style;
        uint32_t pi = 0, pty = 0;
        if (!carrier(w, -60, &freq, &level) || !w.text("ps", 8, printable, "printable ASCII", &s.ps)
            || !w.text("rt", 64, printable, "printable ASCII", &s.rt)
            || !w.choice("style", {"music", "speech"}, &style)
            || !w.hex("pi", 0xC000u + (static_cast<uint32_t>(freq / 1e5) & 0xFFFu), 1, 0xFFFF, &pi)
            || !w.yesNo("tp", false, &s.tp) || !w.yesNo("stereo", true, &s.stereo)
            || !w.seed(&seed)) {
            return false;
        }
        s.speech = style == "speech";
        double ptyValue = 0;
        if (!w.number("pty", s.speech ? 1 : 10, 0, 31, &ptyValue)) {
            return false;
        }
        pty = static_cast<uint32_t>(ptyValue);
        s.freqHz = freq;
        s.levelDb = level;
        s.pi = static_cast<uint16_t>(pi);
        s.pty = static_cast<int>(pty);
        s.seed = seed;
        device.scene.sources.push_back(makeBroadcast(s));
        return true;
    }
    if (verb == "nfm" || verb == "am") {
        VoiceChannel c;
        c.am = verb == "am";
        if (!carrier(w, -70, &freq, &level) || !keying(w, &c.onS, &c.offS) || !w.seed(&seed)
            || (c.am ? !w.number("depth", 0.8, 0, 1, &c.depth)
                     : !w.number("deviation", 2500, 100, 15000, &c.deviationHz))
            || !w.whole("turns", 1, 1, 16, &c.turns) || !w.whole("turn", 1, 1, c.turns, &c.turn)) {
            return false;
        }
        c.freqHz = freq;
        c.levelDb = level;
        c.seed = seed;
        device.scene.sources.push_back(makeVoiceChannel(c));
        return true;
    }
    if (verb == "digital") {
        double width = 0;
        if (!carrier(w, -75, &freq, &level) || !w.number("width", 20000, 1000, 1e6, &width)
            || !w.seed(&seed)) {
            return false;
        }
        device.scene.sources.push_back(makeDigitalCarrier(freq, level, width, seed));
        return true;
    }
    // aircraft
    Flight f;
    double category = 3;
    if (!w.hex("icao", 0, 1, 0xFFFFFF, &f.icao, true)
        || !w.text("callsign", 8, callsignChar, "A-Z, 0-9 and spaces", &f.callsign)
        || !w.number("lat", 0, -90, 90, &f.latDeg, true)
        || !w.number("lon", 0, -180, 180, &f.lonDeg, true)
        || !w.number("alt", 30000, -1000, 50000, &f.altitudeFt)
        || !w.number("track", 0, 0, 360, &f.trackDeg)
        || !w.number("speed", 400, 0, 1000, &f.speedKt)
        || !w.number("vrate", 0, -32000, 32000, &f.verticalRateFpm)
        || !w.number("category", 3, 0, 7, &category) || !w.number("level", -65, -200, 0, &level)
        || !w.number("repeat", 900, 0, 1e6, &f.repeatS)) {
        return false;
    }
    f.category = static_cast<int>(category);
    device.aircraft.push_back(f);
    device.scene.sources.push_back(makeAircraft(f, level));
    return true;
}

}  // namespace

bool parseSceneText(const std::string& text, const std::string& name, SceneFile* out,
                    std::string* error) {
    SceneFile file;
    SceneDevice* current = nullptr;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        *error = name + ":" + std::to_string(lineNo) + ": " + what;
        return false;
    };
    SceneWords w;
    while (std::getline(in, line)) {
        ++lineNo;
        std::string splitError;
        if (!w.split(line, &splitError)) {
            return fail(splitError);
        }
        const std::string& verb = w.verb();
        if (verb.empty()) {
            continue;
        }
        auto only = [&](std::initializer_list<const char*> keys) {
            const std::string unknown = w.unknownKey(keys);
            return unknown.empty() ? true : fail(verb + ": unknown key \"" + unknown + "\"");
        };
        auto raw = [&](const char* key) {
            std::string v;
            w.text(key, 64, printable, "", &v);
            return v;
        };
        if (verb == "receiver" || verb == "device") {
            if (!only({"bus", "address", "ports", "vid", "pid"})) {
                return false;
            }
            SceneDevice d;
            d.receiver = verb == "receiver";
            double bus = 0, address = 0;
            if (!w.number("bus", 1, 1, 255, &bus) || !w.number("address", 2, 1, 127, &address)) {
                return fail("bad bus or address");
            }
            d.spec.bus = static_cast<uint8_t>(bus);
            d.spec.address = static_cast<uint8_t>(address);
            if (w.has("ports") && !parsePorts(raw("ports"), &d.spec.ports)) {
                return fail("bad port chain");
            }
            if ((w.has("vid") && !parseHex16(raw("vid"), &d.spec.vid))
                || (w.has("pid") && !parseHex16(raw("pid"), &d.spec.pid))) {
                return fail("bad vid or pid");
            }
            if (!d.receiver && !w.has("vid")) {
                d.spec.vid = 0x046D;
                d.spec.pid = 0xC52B;
            }
            file.devices.push_back(std::move(d));
            current = file.devices.back().receiver ? &file.devices.back() : nullptr;
            continue;
        }
        static const char* const kVerbs[] = {"tone", "noise", "dc", "iq",      "ppm",     "after",
                                             "fm",   "nfm",   "am", "digital", "aircraft"};
        if (std::find_if(std::begin(kVerbs), std::end(kVerbs),
                         [&](const char* v) { return verb == v; })
            == std::end(kVerbs)) {
            return fail("unknown statement \"" + verb + "\"");
        }
        if (current == nullptr) {
            return fail("\"" + verb + "\" before any receiver");
        }
        Scene& scene = current->scene;
        double a = 0, b = 0;
        if (verb == "tone") {
            if (!only({"freq", "level"})) {
                return false;
            }
            if (!w.number("freq", -1, 1e-9, kMaxHz, &a, true)
                || !w.number("level", -60, -400, 100, &b)) {
                return fail("tone needs freq=<Hz> and level=<dB>");
            }
            scene.sources.push_back(makeTone(a, b));
        } else if (verb == "noise") {
            uint64_t seed = 1;
            if (!only({"level", "seed"})) {
                return false;
            }
            if (!w.number("level", -100, -400, 100, &a) || !w.seed(&seed)) {
                return fail("bad noise level or seed");
            }
            scene.sources.push_back(makeNoise(a, static_cast<uint32_t>(seed)));
        } else if (verb == "dc") {
            if (!only({"i", "q"})) {
                return false;
            }
            if (!w.number("i", 0, -1, 1, &scene.dcI) || !w.number("q", 0, -1, 1, &scene.dcQ)) {
                return fail("bad dc offset");
            }
        } else if (verb == "iq") {
            if (!only({"gain", "phase"})) {
                return false;
            }
            if (!w.number("gain", 1, 0, 10, &scene.iqGain)
                || !w.number("phase", 0, -3.2, 3.2, &scene.iqPhaseRad)) {
                return fail("bad iq imbalance");
            }
        } else if (verb == "ppm") {
            if (!only({"value"})) {
                return false;
            }
            if (!w.number("value", 0, -1000, 1000, &scene.clockErrorPpm)) {
                return fail("bad ppm");
            }
        } else if (verb == "after") {
            static const char* const kActions[] = {"unplug", "plug",     "stall",
                                                   "resume", "jumpback", "skip"};
            const std::string action = w.has("action") ? raw("action") : std::string();
            if (!only({"seconds", "action"}) || !w.number("seconds", -1, 0, 1e7, &a, true)
                || std::find(std::begin(kActions), std::end(kActions), action)
                       == std::end(kActions)) {
                return fail(
                    "after needs seconds=<s> and action=unplug|plug|stall|resume|jumpback|skip");
            }
            file.actions.push_back({a, file.devices.size() - 1, action});
        } else {
            const bool ok =
                verb == "fm" ? only(
                    {"freq", "level", "ps", "rt", "pi", "pty", "tp", "style", "stereo", "seed"})
                : verb == "nfm"
                    ? only({"freq", "level", "deviation", "on", "off", "seed", "turns", "turn"})
                : verb == "am"
                    ? only({"freq", "level", "depth", "on", "off", "seed", "turns", "turn"})
                : verb == "digital" ? only({"freq", "level", "width", "seed"})
                                    : only({"icao", "callsign", "lat", "lon", "alt", "track",
                                            "speed", "vrate", "category", "level", "repeat"});
            if (!ok) {
                return false;
            }
            if (!programme(w, *current)) {
                return fail(w.error());
            }
        }
    }
    *out = std::move(file);
    return true;
}

bool parseSceneFile(const std::string& path, SceneFile* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read scene file " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        *error = "cannot read scene file " + path;
        return false;
    }
    return parseSceneText(text.str(), path, out, error);
}

std::vector<int> applySceneFile(const SceneFile& file) {
    reset();
    std::vector<int> ids;
    for (const SceneDevice& d : file.devices) {
        const int id = addDevice(d.spec);
        if (d.receiver) {
            setScene(id, d.scene);
        }
        ids.push_back(id);
    }
    if (!file.actions.empty()) {
        std::vector<SceneAction> actions = file.actions;
        std::stable_sort(
            actions.begin(), actions.end(),
            [](const SceneAction& a, const SceneAction& b) { return a.seconds < b.seconds; });
        const auto start = std::chrono::steady_clock::now();
        std::thread([actions, ids, start] {
            for (const SceneAction& a : actions) {
                std::this_thread::sleep_until(start + std::chrono::duration<double>(a.seconds));
                const int id = ids[a.device];
                if (a.action == "unplug") {
                    unplug(id);
                } else if (a.action == "plug") {
                    plug(id);
                } else if (a.action == "stall") {
                    stall(id, false);
                } else if (a.action == "jumpback") {
                    jumpBack(id, 64);
                } else if (a.action == "skip") {
                    skipBlocks(id, 64);
                } else {
                    resume(id);
                }
            }
        }).detach();
    }
    return ids;
}

bool loadSceneFile(const std::string& path, std::string* error) {
    SceneFile file;
    if (!parseSceneFile(path, &file, error)) {
        return false;
    }
    applySceneFile(file);
    return true;
}

}  // namespace msiemu
