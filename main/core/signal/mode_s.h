// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include <QString>

// Pure readers of Mode S extended squitter (ADS-B, downlink formats 17 and 18) messages: the
// 24-bit parity, one-bit repair, the identification, airborne position and velocity contents,
// the barometric altitude code and Compact Position Reporting (CPR). Every function is
// thread-safe; the lookup tables are built once on first use.
//
// Bit numbering: bit 0 is the most significant bit of byte 0; fields read MSB first.
namespace ModeS {

using Bytes = std::vector<uint8_t>;

struct Identity {
    QString callsign;  // '#' removed, outer spaces trimmed; may be empty
    int category = 0;  // emitter category, 3 bits
    bool operator==(const Identity&) const = default;
};

struct Position {
    std::optional<int> altitude;  // feet; absent for the 100-foot Gillham code
    bool odd = false;
    int latCPR = 0;  // 17 bits
    int lonCPR = 0;  // 17 bits
    bool operator==(const Position&) const = default;
};

struct Velocity {
    double groundSpeed = 0.0;         // knots
    double track = 0.0;               // degrees clockwise from north, [0, 360)
    std::optional<int> verticalRate;  // feet per minute, positive climbing
    bool operator==(const Velocity&) const = default;
};

struct Other {
    int typeCode = 0;
    bool operator==(const Other&) const = default;
};

using Content = std::variant<Identity, Position, Velocity, Other>;

struct Message {
    uint32_t icao = 0;  // 24-bit address
    Content content;
    bool operator==(const Message&) const = default;
};

struct CprFrame {
    int lat = 0;
    int lon = 0;
};

struct LatLon {
    double lat = 0.0;
    double lon = 0.0;
};

// Parity syndrome over the whole message (the last three bytes are the parity field); 0 when the
// parity is right. Fewer than 4 bytes fold nothing in.
uint32_t syndrome(std::span<const uint8_t> message);

// True when the parity is right, or when exactly one bit outside the downlink-format field (bits
// 0..4) was wrong; that bit is then corrected in place. Otherwise the message is left unchanged.
bool checkExtended(Bytes& message);

// The count-bit field starting at bit `first`; bits past the end of the message read as 0.
uint32_t bits(std::span<const uint8_t> message, int first, int count);

// Absent unless the message is 14 bytes of downlink format 17 or 18. Parity is not checked here.
std::optional<Message> decode(std::span<const uint8_t> message);

// Feet from the 12-bit altitude code; absent when the Q bit (0x10) is clear.
std::optional<int> altitude(int code);

// Number of longitude zones (1..59) at a latitude in degrees.
int nl(double latDeg);

// Position from the latest even and odd frame; absent across a zone boundary or beyond 90°.
std::optional<LatLon> globalPosition(CprFrame even, CprFrame odd, bool newestOdd);

// Position from one frame against a reference within half a zone. The longitude is not wrapped.
LatLon localPosition(int latCPR, int lonCPR, bool odd, LatLon near);

// Two characters per byte; a pair that does not read as hexadecimal gives 0, an odd last
// character is ignored.
Bytes bytes(std::string_view hex);

}  // namespace ModeS
