// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "core/radio/activity.h"

// The window's navigation state: which screen the detail column shows.
struct Screen {
    enum class Kind {
        home,
        listen,
        scanner,
        activity,
        transmitters,
        aircraft,
        map,
        library,
        station
    };

    Kind kind = Kind::home;
    QString stationID;  // only for Kind::station

    static Screen of(Kind kind) { return Screen{kind, {}}; }
    static Screen station(const QString& id) { return Screen{Kind::station, id}; }

    bool isStation() const { return kind == Kind::station; }
    // The case name ("home", "listen", …); a station reads station("<id>").
    QString textForm() const;

    friend bool operator==(const Screen& a, const Screen& b) {
        return a.kind == b.kind && (a.kind != Kind::station || a.stationID == b.stationID);
    }
};

// The first screen from SONDRELIX_DEBUG_SCREEN / SONDRELIX_DEBUG_STATION_ID, read through
// `variable` (which gives no value for an unset variable). Values match exactly; anything else is
// home.
Screen startScreen(const std::function<std::optional<QString>(const char*)>& variable);

// Where the window goes when the engine's activity becomes `next` while `current` is shown:
// nothing while a station is shown or when the engine goes idle.
std::optional<Screen> screenForActivity(const Screen& current, Activity next);
