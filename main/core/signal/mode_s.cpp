// SPDX-License-Identifier: MIT
#include "core/signal/mode_s.h"

#include <array>
#include <cmath>
#include <numbers>
#include <unordered_map>

namespace ModeS {

namespace {

// Checks, repairs and reads 14-byte aircraft messages, and turns their coded positions into
// degrees. syndrome folds the bytes through a lookup table, and checkExtended uses a nonzero
// result to find a single wrong bit. decode does not look at the parity, so checkExtended has to
// run before it if damaged messages are to be dropped. The fields are cut out with bits and
// returned as one of four content types. Position contents hold only a fraction of a zone:
// globalPosition resolves an even and odd pair, localPosition a single frame near a known place.
constexpr uint32_t kGenerator = 0xFFF409;  // Mode S parity polynomial, 24 bits
constexpr int kMessageBytes = 14;
constexpr int kMessageBits = 112;
constexpr double kCprScale = 131072.0;  // 2^17

const std::array<uint32_t, 256>& crcTable() {
    static const std::array<uint32_t, 256> kTable = [] {
        std::array<uint32_t, 256> table{};
        for (uint32_t b = 0; b < 256; ++b) {
            // The byte starts at the top of a 24-bit register. Bits shifted beyond it never come
            // back down, so one mask after the eight steps is enough.
            uint32_t c = b << 16;
            for (int k = 0; k < 8; ++k) {
                c = (c & 0x800000u) ? ((c << 1) ^ kGenerator) : (c << 1);
            }
            table[b] = c & 0xFFFFFFu;
        }
        return table;
    }();
    return kTable;
}

// Syndrome of a message of zeros with only bit k set, for every k; the later bit wins a tie.
const std::unordered_map<uint32_t, int>& singleBit() {
    // The parity is linear: a flipped bit changes the syndrome by the same amount whatever the
    // message holds, so one map serves all 14-byte messages.
    static const std::unordered_map<uint32_t, int> kMap = [] {
        std::unordered_map<uint32_t, int> map;
        for (int k = 0; k < kMessageBits; ++k) {
            std::array<uint8_t, kMessageBytes> message{};
            message[static_cast<size_t>(k / 8)] = static_cast<uint8_t>(0x80u >> (k % 8));
            map[syndrome(message)] = k;
        }
        return map;
    }();
    return kMap;
}

// Indexed by a 6-bit value, so it must keep 64 characters: 1 is A, 32 the space, 48 the digit 0.
// '#' marks codes without a character.
constexpr std::string_view kCharset =
    "#ABCDEFGHIJKLMNOPQRSTUVWXYZ##### ###############0123456789######";

// Takes the sign of b, unlike std::fmod: for -7 and 60 it gives 53, a usable zone index.
double floorMod(double a, double b) {
    return a - b * std::floor(a / b);
}

std::optional<int> hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

// A sign may stand in for the first digit: "+5" gives 5. One bad character spoils the whole pair,
// so "1g" gives 0 rather than 16.
uint8_t hexPair(char a, char b) {
    if (a == '+' || a == '-') {
        const auto digit = hexDigit(b);
        // "-0" is the only negative text that still fits in a byte.
        if (!digit || (a == '-' && *digit != 0)) {
            return 0;
        }
        return static_cast<uint8_t>(*digit);
    }
    const auto high = hexDigit(a);
    const auto low = hexDigit(b);
    if (!high || !low) {
        return 0;
    }
    return static_cast<uint8_t>(*high * 16 + *low);
}

Content decodeVelocity(std::span<const uint8_t> m) {
    const uint32_t subtype = bits(m, 37, 3);
    if (subtype != 1 && subtype != 2) {
        return Other{19};
    }
    const auto east = static_cast<int>(bits(m, 46, 10));
    const auto north = static_cast<int>(bits(m, 57, 10));
    // Speeds are stored plus one, with 0 meaning no data. A raw 101 is 100 knots, or 400 on the
    // supersonic scale.
    if (east == 0 || north == 0) {
        return Other{19};
    }
    const int factor = subtype == 1 ? 1 : 4;  // subtype 2 is the supersonic scale
    double vx = static_cast<double>((east - 1) * factor);
    double vy = static_cast<double>((north - 1) * factor);
    if (bits(m, 45, 1)) {
        vx = -vx;  // towards west
    }
    if (bits(m, 56, 1)) {
        vy = -vy;  // towards south
    }
    Velocity v;
    // East comes first so that the angle runs clockwise from north: due east gives 90, due west
    // -90, which becomes 270.
    v.track = std::atan2(vx, vy) * 180.0 / std::numbers::pi;
    if (v.track < 0.0) {
        v.track += 360.0;
    }
    v.groundSpeed = std::sqrt(vx * vx + vy * vy);
    // Also stored plus one: 11 means 640 feet per minute, and 0 leaves the rate absent.
    const auto rate = static_cast<int>(bits(m, 69, 9));
    if (rate != 0) {
        const int fpm = (rate - 1) * 64;
        v.verticalRate = bits(m, 68, 1) ? -fpm : fpm;
    }
    return v;
}

}  // namespace

uint32_t syndrome(std::span<const uint8_t> message) {
    const size_t n = message.size();
    if (n < 3) {
        return 0;
    }
    const auto& table = crcTable();
    uint32_t crc = 0;
    for (size_t i = 0; i + 3 < n; ++i) {
        // The register's top byte, mixed with the next message byte, picks the table entry. The
        // loop stops before the three parity bytes, after 11 of 14.
        crc = ((crc << 8) & 0xFFFFFFu) ^ table[((crc >> 16) ^ message[i]) & 0xFFu];
    }
    const uint32_t parity = (static_cast<uint32_t>(message[n - 3]) << 16)
                            | (static_cast<uint32_t>(message[n - 2]) << 8) | message[n - 1];
    return crc ^ parity;
}

bool checkExtended(Bytes& message) {
    const uint32_t s = syndrome(message);
    if (s == 0) {
        return true;
    }
    const auto& map = singleBit();
    const auto found = map.find(s);
    // Repairing the first five bits could turn another format into an accepted one, such as 16
    // into 17.
    if (found == map.end() || found->second <= 4) {
        return false;
    }
    const int k = found->second;
    // Map positions count over 14 bytes, so a match for a shorter message may lie past its end.
    if (static_cast<size_t>(k / 8) >= message.size()) {
        return false;
    }
    message[static_cast<size_t>(k / 8)] ^= static_cast<uint8_t>(0x80u >> (k % 8));
    return true;
}

uint32_t bits(std::span<const uint8_t> message, int first, int count) {
    uint32_t value = 0;
    for (int b = first; b < first + count; ++b) {
        uint32_t bit = 0;
        if (b >= 0 && static_cast<size_t>(b / 8) < message.size()) {
            // A first byte of 0x8D, read from bit 0 for five bits, gives binary 10001, which is
            // 17.
            bit = (message[static_cast<size_t>(b / 8)] >> (7 - b % 8)) & 1u;
        }
        value = value * 2 + bit;
    }
    return value;
}

std::optional<Message> decode(std::span<const uint8_t> m) {
    if (m.size() != kMessageBytes) {
        return std::nullopt;
    }
    const uint32_t df = bits(m, 0, 5);
    if (df != 17 && df != 18) {
        return std::nullopt;
    }
    Message message;
    message.icao = bits(m, 8, 24);
    const auto typeCode = static_cast<int>(bits(m, 32, 5));
    if (typeCode >= 1 && typeCode <= 4) {
        std::string text;
        for (int k = 0; k < 8; ++k) {
            const char c = kCharset[bits(m, 40 + 6 * k, 6)];
            if (c != '#') {
                text.push_back(c);
            }
        }
        const size_t begin = text.find_first_not_of(" \t");
        const size_t end = text.find_last_not_of(" \t");
        // A blank callsign has no first character to find, and substr would throw on npos.
        text = begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
        message.content = Identity{QString::fromLatin1(text), static_cast<int>(bits(m, 37, 3))};
    } else if (typeCode >= 9 && typeCode <= 18) {
        Position p;
        p.altitude = altitude(static_cast<int>(bits(m, 40, 12)));
        p.odd = bits(m, 53, 1) == 1;
        p.latCPR = static_cast<int>(bits(m, 54, 17));
        p.lonCPR = static_cast<int>(bits(m, 71, 17));
        message.content = p;
    } else if (typeCode == 19) {
        message.content = decodeVelocity(m);
    } else {
        message.content = Other{typeCode};
    }
    return message;
}

std::optional<int> altitude(int code) {
    if ((code & 0x10) == 0) {
        return std::nullopt;
    }
    // The flag bit sits inside the number, so the seven bits above it are joined to the four
    // below. Code 0xC38 gives 97 and 8, n = 1560, and 38,000 feet.
    const int n = ((code >> 5) << 4) | (code & 0xF);
    return n * 25 - 1000;
}

int nl(double latDeg) {
    const double x = std::fabs(latDeg);
    // The formula would give about 60 at the equator, one more than the largest zone count. At 87°
    // its acos argument is about -1, where rounding could yield NaN, and beyond that it has no
    // result. At 60° it gives 29.96, so 29.
    if (x < 1e-9) {
        return 59;
    }
    if (std::fabs(x - 87.0) < 1e-9) {
        return 2;
    }
    if (x > 87.0) {
        return 1;
    }
    // 1 - cos(pi / 30): fifteen latitude zones between the equator and a pole.
    constexpr double kZone = 0.00547810463172671;
    const double c = std::cos(x * std::numbers::pi / 180.0);
    return static_cast<int>(std::floor(2.0 * std::numbers::pi / std::acos(1.0 - kZone / (c * c))));
}

std::optional<LatLon> globalPosition(CprFrame even, CprFrame odd, bool newestOdd) {
    const double latE = even.lat / kCprScale;
    const double lonE = even.lon / kCprScale;
    const double latO = odd.lat / kCprScale;
    const double lonO = odd.lon / kCprScale;
    // Finds the latitude zone from how far the two fractions have drifted apart, with 60 even and
    // 59 odd zones. At 45° they are 0.5 and 0.375, so j = floor(29.5 - 22.5 + 0.5) = 7 and the
    // even latitude is 6 * 7.5 = 45.
    const double j = std::floor(59.0 * latE - 60.0 * latO + 0.5);
    double rlatE = 6.0 * (floorMod(j, 60.0) + latE);
    double rlatO = (360.0 / 59.0) * (floorMod(j, 59.0) + latO);
    // Southern latitudes come out near the top of the circle: 354 becomes -6.
    if (rlatE >= 270.0) {
        rlatE -= 360.0;
    }
    if (rlatO >= 270.0) {
        rlatO -= 360.0;
    }
    // The longitude step below needs both frames to share one zone count.
    if (nl(rlatE) != nl(rlatO)) {
        return std::nullopt;
    }
    const double lat = newestOdd ? rlatO : rlatE;
    if (std::fabs(lat) > 90.0) {
        return std::nullopt;
    }
    const int zones = nl(lat);
    // Odd frames use one zone fewer; the floor of 1 prevents a division by zero near the poles.
    const int ni = std::max(newestOdd ? zones - 1 : zones, 1);
    const double m = std::floor(lonE * (zones - 1) - lonO * zones + 0.5);
    double lon = (360.0 / ni) * (floorMod(m, ni) + (newestOdd ? lonO : lonE));
    if (lon >= 180.0) {
        lon -= 360.0;
    }
    return LatLon{lat, lon};
}

LatLon localPosition(int latCPR, int lonCPR, bool odd, LatLon near) {
    const int i = odd ? 1 : 0;
    const double latF = latCPR / kCprScale;
    const double lonF = lonCPR / kCprScale;
    const double dLat = 360.0 / (60 - i);
    // Takes the reference's zone and moves it by -1, 0 or 1 to land nearest. With an even frame, a
    // reference of 6.1° and a fraction of 0.9, zone 1 drops to 0 and the latitude is 5.4°.
    const double lat = dLat
                       * (std::floor(near.lat / dLat)
                          + std::floor(floorMod(near.lat, dLat) / dLat - latF + 0.5) + latF);
    // The zone count comes from the decoded latitude, so latitude must be solved first.
    const int n = std::max(nl(lat) - i, 1);
    const double dLon = 360.0 / n;
    const double lon = dLon
                       * (std::floor(near.lon / dLon)
                          + std::floor(floorMod(near.lon, dLon) / dLon - lonF + 0.5) + lonF);
    return {lat, lon};
}

Bytes bytes(std::string_view hex) {
    Bytes out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        // A bad pair still adds a byte, which keeps later bytes in place.
        out.push_back(hexPair(hex[i], hex[i + 1]));
    }
    return out;
}

}  // namespace ModeS
