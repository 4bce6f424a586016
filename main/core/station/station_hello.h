// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "core/common/json_coding.h"

// The answer to GET /api/remote/hello, asked before pairing. Pairing reads only `id` and
// `name`; the rest must decode but is not consulted.
struct StationHello {
    QString app;
    QString version;
    std::int64_t api = 0;
    QString id;
    QString name;
    std::optional<QString> receiver;
    std::optional<bool> receiverPresent;
    bool paired = false;
    std::optional<bool> pairing;

    // Throws json_coding::JsonDecodeError when a required key is missing or null, or any key
    // has the wrong type.
    static StationHello fromJson(const json_coding::Json& object);

    friend bool operator==(const StationHello&, const StationHello&) = default;
};
