// SPDX-License-Identifier: MIT
#include "ui/share/map_screen_rules.h"

#include <algorithm>

#include "core/radio/presets.h"
#include "core/scanner/activity_log.h"
#include "core/share/share_status.h"

namespace MapScreenRules {

// Turns the log's bands and a spectrum summary into the strings and sets the map screen shows,
// leaving the inputs unchanged. Band ids tie the chip functions together: the same id picks a
// chip, finds its look and goes in or out of the excluded set. The facts are reduced to finished
// text here, so the widgets need no counting or formatting.
std::vector<QString> chipIds(const std::map<QString, BandActivity>& bands) {
    std::vector<QString> ids;
    for (const ListenPreset& preset : Presets::all()) {
        if (bands.count(preset.id) != 0) {
            ids.push_back(preset.id);
        }
    }
    return ids;
}

ChipLook chipLook(const QString& id) {
    if (const ListenPreset* preset = Presets::byID(id)) {
        return ChipLook{preset->name, preset->symbol};
    }
    return ChipLook{id, QStringLiteral("waveform")};
}

std::set<QString> toggled(const std::set<QString>& excluded, const QString& id) {
    std::set<QString> next = excluded;
    // erase() returns how many it removed, so it is test and removal in one: {a, b} toggled with a
    // gives {b}, and toggling a again gives {a, b}.
    if (next.erase(id) == 0) {
        next.insert(id);
    }
    return next;
}

QString headerState(bool enabled, const QString& grid) {
    return enabled ? QStringLiteral("Sharing · ") + grid : QStringLiteral("Not sharing");
}

QString contributorText(const QString& contributor) {
    // A shorter string is kept whole, and an empty one gives just the ellipsis.
    return contributor.left(8) + QStringLiteral("…");
}

Facts facts(const SpectrumSummary& summary) {
    qsizetype profiles = 0;
    for (const SpectrumSummary::Channel& channel : summary.channels) {
        // A plain sum with no matching between channels: channels with 2 and 3 transmitters give
        // 5.
        profiles += static_cast<qsizetype>(channel.transmitters.size());
    }
    // The summary carries the all-bands entry beside the bands themselves; the tile counts bands,
    // as the scanner's own count of the bands it sweeps does.
    const auto bands = std::count_if(
        summary.bands.begin(), summary.bands.end(),
        [](const SpectrumSummary::Band& b) { return b.id != ActivityLog::kAllBands; });
    // The values fill Facts by position and all are strings, so a change in the order of its
    // fields would mix up the tiles without a compile error.
    return Facts{QString::number(summary.channels.size()), QString::number(bands),
                 QString::number(profiles), hoursScannedText(summary.period.scannedSeconds),
                 summary.period.from + QStringLiteral(" to ") + summary.period.to};
}

}  // namespace MapScreenRules
