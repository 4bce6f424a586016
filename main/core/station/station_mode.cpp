// SPDX-License-Identifier: MIT
#include "core/station/station_mode.h"

// Turns mode text into a mode by linear search; callers cannot tell the nfm fallback from a match.
DemodMode demodModeFromStationName(const QString& text) {
    for (const DemodMode mode : DemodMode::allCases()) {
        if (text == mode.friendlyName() || text == mode.rawValue()) {
            return mode;
        }
    }
    return DemodMode::nfm;
}
