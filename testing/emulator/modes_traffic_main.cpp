// SPDX-License-Identifier: MIT
// scene_modes_traffic: writes a scene's 1090 MHz traffic as 2 MS/s unsigned 8-bit I/Q, the form
// Mode S tools read.
//
//   scene_modes_traffic <scene file> <seconds> <output.cu8> [gain dB, default 70] [start s]
//
// The first receiver of the scene is rendered, from scene time `start`.
#include <cstdio>
#include <string>

#include "msi_emulator.h"
#include "scene_words.h"

int main(int argc, char** argv) {
    if (argc < 4 || argc > 6) {
        std::fprintf(stderr, "usage: %s <scene file> <seconds> <output.cu8> [gain dB] [start s]\n",
                     argc > 0 ? argv[0] : "scene_modes_traffic");
        return 2;
    }
    double seconds = 0, gain = 70, start = 0;
    if (!msiemu::parseSceneNumber(argv[2], &seconds)
        || (argc > 4 && !msiemu::parseSceneNumber(argv[4], &gain))
        || (argc > 5 && !msiemu::parseSceneNumber(argv[5], &start))) {
        std::fprintf(stderr, "seconds, gain and start must be numbers\n");
        return 2;
    }
    msiemu::SceneFile file;
    std::string error;
    if (!msiemu::parseSceneFile(argv[1], &file, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const msiemu::SceneDevice* receiver = nullptr;
    for (const msiemu::SceneDevice& d : file.devices) {
        if (d.receiver && receiver == nullptr) {
            receiver = &d;
        }
    }
    if (receiver == nullptr) {
        std::fprintf(stderr, "%s: no receiver in the scene\n", argv[1]);
        return 1;
    }
    if (!msiemu::writeModesTrafficCu8(receiver->scene, start, seconds, gain, argv[3], &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
