// SPDX-License-Identifier: MIT
#include "core/radio/demod_mode.h"

namespace {

// Answers questions about a mode from one constant table: the mode's value is its row number, and
// each accessor returns one column of that row. Parsing goes the other way, trying the modes in
// declaration order against the raw column. A new mode therefore needs its row at the position of
// its enum value, and a place in allCases() before its text can be parsed.
struct ModeInfo {
    const char* raw;
    const char* friendlyName;
    double defaultBandwidthHz;
    ClosedRange bandwidthRangeHz;
    const char* explanation;
};

// Indexed by DemodMode::Value.
constexpr ModeInfo kModes[] = {
    {"WFM",
     "Wide FM",          180'000.0,
     {120'000.0, 220'000.0},
     "Used by music and talk stations between 88 and 108 MHz."                 },
    {"NFM",
     "Voice FM",         12'500.0,
     {5'000.0, 25'000.0},
     "Used by walkie-talkies, security companies, boats and ham radio."        },
    {"AM",
     "AM",               10'000.0,
     {3'000.0, 20'000.0},
     "Used by aircraft, and by AM and shortwave stations."                     },
    {"USB",
     "Sideband (upper)", 2'800.0,
     {1'500.0, 4'000.0},
     "Long-distance voice above 10 MHz. Use the fine-tune buttons under the frequency until "
     "voices sound normal. A constant whistle is a signal with no voice on it."},
    {"LSB",
     "Sideband (lower)", 2'800.0,
     {1'500.0, 4'000.0},
     "Long-distance voice below 10 MHz. Use the fine-tune buttons under the frequency until "
     "voices sound normal. A constant whistle is a signal with no voice on it."},
};

// There is no bounds check: the enumerators 0 to 4 match the five rows, so lsb reads the last one.
// A value cast from some other integer would read outside the table.
const ModeInfo& info(DemodMode mode) {
    return kModes[mode.c()];
}

}  // namespace

// The whole text is compared, so "am", "AM " and an empty string all give none.
std::optional<DemodMode> DemodMode::fromRawValue(std::string_view raw) {
    for (DemodMode mode : allCases()) {
        if (raw == info(mode).raw) {
            return mode;
        }
    }
    return std::nullopt;
}

std::optional<DemodMode> DemodMode::fromRawValue(const QString& raw) {
    for (DemodMode mode : allCases()) {
        if (raw == QLatin1StringView(info(mode).raw)) {
            return mode;
        }
    }
    return std::nullopt;
}

// Points to a string literal, so the caller may keep it and must not free it.
const char* DemodMode::rawCString() const {
    return info(*this).raw;
}

QString DemodMode::friendlyName() const {
    return QString::fromUtf8(info(*this).friendlyName);
}

QString DemodMode::explanation() const {
    return QString::fromUtf8(info(*this).explanation);
}

double DemodMode::defaultBandwidth() const {
    return info(*this).defaultBandwidthHz;
}

ClosedRange DemodMode::bandwidthRange() const {
    return info(*this).bandwidthRangeHz;
}
