// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include <QHashFunctions>
#include <QString>

#include "core/common/closed_range.h"

// How a signal is heard. The five cases are declared in display order, which is also the index
// the demodulator kernel takes as its mode (msid_mode_t: 0 = wide FM ... 4 = lower sideband).
// Stored everywhere (settings, bookmarks, recordings, station protocol) by its raw text.
//
// A value type usable like an enumeration: `DemodMode m = DemodMode::am; switch (m) { ... }`.
class DemodMode {
public:
    enum Value : int { wfm = 0, nfm = 1, am = 2, usb = 3, lsb = 4 };

    constexpr DemodMode() = default;  // wide FM
    constexpr DemodMode(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // Exactly "WFM", "NFM", "AM", "USB" or "LSB" (case-sensitive); anything else gives none.
    static std::optional<DemodMode> fromRawValue(std::string_view raw);
    static std::optional<DemodMode> fromRawValue(const QString& raw);

    // The five cases in declaration order.
    static constexpr std::array<DemodMode, 5> allCases() { return {wfm, nfm, am, usb, lsb}; }

    // "WFM", "NFM", "AM", "USB", "LSB": the stored form; id() is the same text.
    const char* rawCString() const;
    QString rawValue() const { return QString::fromLatin1(rawCString()); }
    QString id() const { return rawValue(); }

    QString friendlyName() const;  // "Wide FM", "Voice FM", ...
    QString explanation() const;   // one sentence of help shown beside the mode picker

    // Channel bandwidth the mode starts with, and what the bandwidth controls offer (Hz). Both
    // agree with the demodulator kernel's own default and clamp for the mode.
    double defaultBandwidth() const;
    ClosedRange bandwidthRange() const;

    // The mode as the demodulator kernel's msid_mode_t value (the case index, 0 to 4).
    constexpr int c() const { return static_cast<int>(m_value); }

private:
    Value m_value = wfm;
};

// Hashes the raw text, so a mode hashes like its stored form.
inline size_t qHash(DemodMode mode, size_t seed = 0) noexcept {
    return qHash(QLatin1StringView(mode.rawCString()), seed);
}

template <>
struct std::hash<DemodMode> {
    size_t operator()(DemodMode mode) const noexcept {
        return std::hash<std::string_view>{}(mode.rawCString());
    }
};
