// SPDX-License-Identifier: MIT
// Scene files for running the program on the emulated bus. One statement per line, "#" starts a
// comment, values are key=value:
//
//   receiver bus=20 address=5 ports=1.3       an MSi2500 receiver (vid/pid may be given)
//   device bus=1 address=3 ports=2 vid=046d pid=c52b   a foreign device, listed but not a receiver
//   tone freq=100100000 level=-60             carrier at an absolute frequency (dB at 0 dB gain)
//   noise level=-100                          white noise
//   dc i=0.01 q=-0.01                         DC offsets, full scale 1.0
//   iq gain=1.02 phase=0.03                   Q amplitude ratio and phase error in radians
//   ppm value=10                              crystal error
//   after seconds=5 action=unplug             later, unplug | plug | stall | resume this receiver
//                                             (seconds from loading the scene)
//
// Scene statements apply to the receiver declared last.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "msi_emulator.h"

namespace msiemu {
namespace {

bool parseNumber(const std::string& text, double* out) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || v != v) {
        return false;
    }
    *out = v;
    return true;
}

bool parseHex(const std::string& text, uint16_t* out) {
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
        if (!parseNumber(part, &v) || v < 1 || v > 255) {
            return false;
        }
        out->push_back(static_cast<uint8_t>(v));
    }
    return out->size() <= 7;
}

struct Timed {
    double seconds;
    int id;
    std::string action;
};

// Runs the scene's timed actions in order on a thread of their own.
void runTimed(std::vector<Timed> actions) {
    std::stable_sort(actions.begin(), actions.end(),
                     [](const Timed& a, const Timed& b) { return a.seconds < b.seconds; });
    auto start = std::chrono::steady_clock::now();
    std::thread([actions, start] {
        for (const Timed& a : actions) {
            std::this_thread::sleep_until(start + std::chrono::duration<double>(a.seconds));
            if (a.action == "unplug") {
                unplug(a.id);
            } else if (a.action == "plug") {
                plug(a.id);
            } else if (a.action == "stall") {
                stall(a.id, false);
            } else {
                resume(a.id);
            }
        }
    }).detach();
}

}  // namespace

bool loadSceneFile(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read scene file " + path;
        return false;
    }
    reset();
    int current = 0;
    Scene scene;
    std::vector<Timed> timed;
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        *error = path + ":" + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string verb;
        if (!(words >> verb)) {
            continue;
        }
        std::map<std::string, std::string> kv;
        std::string word;
        while (words >> word) {
            size_t eq = word.find('=');
            if (eq == std::string::npos) {
                return fail("expected key=value, got \"" + word + "\"");
            }
            kv[word.substr(0, eq)] = word.substr(eq + 1);
        }
        auto number = [&](const char* key, double fallback, double* out) {
            auto it = kv.find(key);
            if (it == kv.end()) {
                *out = fallback;
                return true;
            }
            return parseNumber(it->second, out);
        };
        if (verb == "receiver" || verb == "device") {
            if (current) {
                setScene(current, scene);
            }
            DeviceSpec spec;
            double bus = 0, address = 0;
            if (!number("bus", 1, &bus) || bus < 1 || bus > 255 || !number("address", 2, &address)
                || address < 1 || address > 127) {
                return fail("bad bus or address");
            }
            spec.bus = static_cast<uint8_t>(bus);
            spec.address = static_cast<uint8_t>(address);
            if (kv.count("ports") && !parsePorts(kv["ports"], &spec.ports)) {
                return fail("bad port chain");
            }
            if ((kv.count("vid") && !parseHex(kv["vid"], &spec.vid))
                || (kv.count("pid") && !parseHex(kv["pid"], &spec.pid))) {
                return fail("bad vid or pid");
            }
            if (verb == "device" && !kv.count("vid")) {
                spec.vid = 0x046D;
                spec.pid = 0xC52B;
            }
            int id = addDevice(spec);
            current = verb == "receiver" ? id : 0;
            scene = Scene{};
            continue;
        }
        if (!current) {
            return fail("\"" + verb + "\" before any receiver");
        }
        double a = 0, b = 0;
        if (verb == "tone") {
            if (!number("freq", -1, &a) || a <= 0 || !number("level", -60, &b)) {
                return fail("tone needs freq=<Hz> and level=<dB>");
            }
            scene.sources.push_back(makeTone(a, b));
        } else if (verb == "noise") {
            if (!number("level", -100, &a)) {
                return fail("bad noise level");
            }
            scene.sources.push_back(makeNoise(a));
        } else if (verb == "dc") {
            if (!number("i", 0, &scene.dcI) || !number("q", 0, &scene.dcQ)) {
                return fail("bad dc offset");
            }
        } else if (verb == "iq") {
            if (!number("gain", 1, &scene.iqGain) || !number("phase", 0, &scene.iqPhaseRad)) {
                return fail("bad iq imbalance");
            }
        } else if (verb == "ppm") {
            if (!number("value", 0, &scene.clockErrorPpm)) {
                return fail("bad ppm");
            }
        } else if (verb == "after") {
            static const char* const kActions[] = {"unplug", "plug", "stall", "resume"};
            std::string action = kv["action"];
            if (!number("seconds", -1, &a) || a < 0
                || std::find(std::begin(kActions), std::end(kActions), action)
                       == std::end(kActions)) {
                return fail("after needs seconds=<s> and action=unplug|plug|stall|resume");
            }
            timed.push_back({a, current, action});
        } else {
            return fail("unknown statement \"" + verb + "\"");
        }
    }
    if (current) {
        setScene(current, scene);
    }
    if (!timed.empty()) {
        runTimed(std::move(timed));
    }
    return true;
}

}  // namespace msiemu
