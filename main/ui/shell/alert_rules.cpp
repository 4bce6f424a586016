// SPDX-License-Identifier: MIT
#include "ui/shell/alert_rules.h"

#include "core/common/formatters.h"
#include "core/radio/presets.h"

void AlertTimeline::take(const std::optional<ChannelActivity>& alert) {
    if (alert) {
        m_shown = alert;
    }
}

void AlertTimeline::expire(double frequencyHz) {
    if (m_shown && m_shown->frequency == frequencyHz) {
        m_shown.reset();
    }
}

namespace AlertText {

QString headline(double frequencyHz) {
    return formatMHz(frequencyHz, 4) + QStringLiteral(" is on air");
}

QString bandName(const QString& presetID) {
    const ListenPreset* preset = Presets::byID(presetID);
    return preset ? preset->name : QString();
}

}  // namespace AlertText
