// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "core/common/json_coding.h"

// The answer to GET /api/clips?q=: the station's recordings matching a search.
struct StationClips {
    // One recording; identified by `file`, its name under the station's clips path. `state` 0
    // means not yet transcribed.
    struct Clip {
        QString file;
        double start = 0.0;
        double duration = 0.0;
        double freq = 0.0;
        QString bandName;
        QString mode;
        std::int64_t state = 0;
        QString text;

        const QString& id() const { return file; }
        static Clip fromJson(const json_coding::Json& object);
        friend bool operator==(const Clip&, const Clip&) = default;
    };

    std::optional<QString> transcriber;
    std::optional<std::int64_t> record;
    std::optional<std::int64_t> count;
    std::vector<Clip> clips;

    static StationClips fromJson(const json_coding::Json& object);
};
