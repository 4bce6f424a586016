// SPDX-License-Identifier: MIT
#pragma once

// Scanner test helpers: the tuner's reach as the receiver reports it (100 kHz to 250 MHz and
// 420 MHz to 2 GHz), a configuration with the defaults, and presets picked by id.

#include <QString>
#include <QStringList>

#include "core/radio/presets.h"
#include "core/scanner/scanner.h"

namespace scannertest {

inline bool tunerReaches(std::uint64_t hz) {
    return (hz >= 100'000 && hz <= 250'000'000) || (hz >= 420'000'000 && hz <= 2'000'000'000);
}

inline ScanConfig defaultConfig() {
    ScanConfig c;
    c.canTune = &tunerReaches;
    return c;
}

inline std::vector<ListenPreset> presets(const QStringList& ids) {
    std::vector<ListenPreset> out;
    for (const ListenPreset& p : Presets::all()) {
        if (ids.contains(p.id)) {
            out.push_back(p);
        }
    }
    return out;
}

inline QStringList defaultBands() {
    return {QStringLiteral("fm"),  QStringLiteral("air"),    QStringLiteral("marine"),
            QStringLiteral("pmr"), QStringLiteral("vhfbiz"), QStringLiteral("ham2m")};
}

// A preset of its own, for plan geometry.
inline ListenPreset customPreset(const QString& id, std::vector<ClosedRange> ranges,
                                 double step = 12'500) {
    ListenPreset p = *Presets::byID(QStringLiteral("ham2m"));
    p.id = id;
    p.bands = std::move(ranges);
    p.step = step;
    return p;
}

}  // namespace scannertest
