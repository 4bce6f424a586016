// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/station/remote_listener_types.h"

// Readers of the live stream's payloads (status JSON, spectrum counts, I/Q samples). Each takes
// one payload as the framer cut it and refuses a payload too short for what it announces; none
// of them allocates beyond its result.
namespace StreamFrames {

enum Type : uint8_t { kStatus = 1, kSpectrum = 2, kAudio = 3, kIq = 4 };

// A status report: "ended" and "starting" carry only their message; any other state carries
// the whole status, every missing or mistyped key at its default ("bw" the default bandwidth of
// the mode just read, "centre" the frequency just read).
struct StatusReport {
    enum class Kind { Ended, Starting, Report };
    Kind kind = Kind::Report;
    QString message;
    RemoteStatus status;
};
// None for a payload that is not a JSON object or has no text under "state".
std::optional<StatusReport> readStatus(std::span<const uint8_t> payload);

// Levels (dB) = base + count x step for each of the n counts. False (levels emptied) when the
// payload is shorter than 28 + n bytes or n is 0.
bool readSpectrum(std::span<const uint8_t> payload, std::vector<float>& levels);

// An I/Q payload: the pair rate, whether the pairs are 8-bit (kind 1; any other kind is
// 16-bit), and the sample bytes. None when shorter than 24 bytes.
struct IqFrame {
    double pairRate = 0.0;
    bool eightBit = false;
    std::span<const uint8_t> samples;

    size_t pairs() const { return samples.size() / (eightBit ? 2 : 4); }
};
std::optional<IqFrame> readIq(std::span<const uint8_t> payload);

}  // namespace StreamFrames
