// SPDX-License-Identifier: MIT
#include "ui/share/map_screen_rules.h"

#include "core/radio/presets.h"
#include "core/share/share_status.h"

namespace MapScreenRules {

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
    if (next.erase(id) == 0) {
        next.insert(id);
    }
    return next;
}

QString headerState(bool enabled, const QString& grid) {
    return enabled ? QStringLiteral("Sharing · ") + grid : QStringLiteral("Not sharing");
}

QString contributorText(const QString& contributor) {
    return contributor.left(8) + QStringLiteral("…");
}

Facts facts(const SpectrumSummary& summary) {
    qsizetype profiles = 0;
    for (const SpectrumSummary::Channel& channel : summary.channels) {
        profiles += static_cast<qsizetype>(channel.transmitters.size());
    }
    return Facts{QString::number(summary.channels.size()), QString::number(summary.bands.size()),
                 QString::number(profiles), hoursScannedText(summary.period.scannedSeconds),
                 summary.period.from + QStringLiteral(" to ") + summary.period.to};
}

}  // namespace MapScreenRules
