// SPDX-License-Identifier: MIT
#include "ui/shell/screen_rules.h"

#include <array>
#include <utility>

// Decides the window's navigation without touching a widget: it names a screen as text, picks the
// first screen from debug variables and picks where to go when the engine's activity changes. The
// variables are read through a function passed in, so nothing here reads the environment itself.
// An empty result from the last decision means that the window stays where it is.
QString Screen::textForm() const {
    switch (kind) {
        case Kind::home:
            return QStringLiteral("home");
        case Kind::listen:
            return QStringLiteral("listen");
        case Kind::scanner:
            return QStringLiteral("scanner");
        case Kind::activity:
            return QStringLiteral("activity");
        case Kind::transmitters:
            return QStringLiteral("transmitters");
        case Kind::aircraft:
            return QStringLiteral("aircraft");
        case Kind::map:
            return QStringLiteral("map");
        case Kind::library:
            return QStringLiteral("library");
        case Kind::station:
            return QStringLiteral("station(\"") + stationID + QStringLiteral("\")");
    }
    return {};
}

Screen startScreen(const std::function<std::optional<QString>(const char*)>& variable) {
    const std::optional<QString> value = variable("SONDRELIX_DEBUG_SCREEN");
    if (!value) {
        return Screen::of(Screen::Kind::home);
    }
    using Kind = Screen::Kind;
    // Home and station are left out: home is the fallback at the end, and station also needs an
    // ID.
    static const std::array<std::pair<const char*, Kind>, 7> kNames{
        {
         {"scanner", Kind::scanner},
         {"library", Kind::library},
         {"activity", Kind::activity},
         {"aircraft", Kind::aircraft},
         {"listen", Kind::listen},
         {"transmitters", Kind::transmitters},
         {"map", Kind::map},
         }
    };
    for (const auto& [name, kind] : kNames) {
        // Case counts, so "Scanner" matches nothing and ends at home.
        if (*value == QLatin1String(name)) {
            return Screen::of(kind);
        }
    }
    if (*value == QLatin1String("station")) {
        // The ID is asked for only here; an unset variable gives "debug", while one set to an
        // empty text stays empty.
        return Screen::station(
            variable("SONDRELIX_DEBUG_STATION_ID").value_or(QStringLiteral("debug")));
    }
    return Screen::of(Kind::home);
}

std::optional<Screen> screenForActivity(const Screen& current, Activity next) {
    using Kind = Screen::Kind;
    // Checked before the activity, so that no change of it leads away from a station.
    if (current.isStation()) {
        return std::nullopt;
    }
    switch (next) {
        case Activity::scanning:
            // Home and the activity screen stay put when a scan starts; from the map, for example,
            // the window goes to the scanner.
            if (current.kind == Kind::home || current.kind == Kind::activity) {
                return std::nullopt;
            }
            return Screen::of(Kind::scanner);
        case Activity::tracking:
            return Screen::of(Kind::aircraft);
        case Activity::listening:
        case Activity::replaying:
            return Screen::of(Kind::listen);
        case Activity::idle:
            return std::nullopt;
    }
    return std::nullopt;
}
