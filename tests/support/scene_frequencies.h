// SPDX-License-Identifier: MIT
#pragma once

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

namespace testsupport {

// The freq= of every broadcast, voice channel and data carrier of a scene file that `within`
// takes (a band's range, say).
inline std::set<double> sceneTransmitters(const std::string& path,
                                          const std::function<bool(double)>& within) {
    std::set<double> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, word;
        words >> kind;
        if (kind != "fm" && kind != "am" && kind != "nfm" && kind != "digital") {
            continue;
        }
        while (words >> word) {
            if (word.rfind("freq=", 0) == 0 && within(std::stod(word.substr(5)))) {
                out.insert(std::stod(word.substr(5)));
            }
        }
    }
    return out;
}

// Frequencies in MHz, each after a space, for a failure's message.
inline std::string listedMHz(const std::set<double>& frequencies) {
    std::ostringstream out;
    for (double f : frequencies) {
        out << " " << f / 1e6;
    }
    return out.str();
}

}  // namespace testsupport
