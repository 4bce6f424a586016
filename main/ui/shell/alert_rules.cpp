// SPDX-License-Identifier: MIT
#include "ui/shell/alert_rules.h"

#include <cmath>
#include <numbers>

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

namespace AlertMotion {

double spring(double seconds) {
    // NaN and times before the start read as the start.
    if (!(seconds > 0)) {
        return 0.0;
    }
    if (seconds >= kSettleSeconds) {
        return 1.0;
    }
    const double omega = 2 * std::numbers::pi / kResponseSeconds;
    return 1.0 - (1.0 + omega * seconds) * std::exp(-omega * seconds);
}

}  // namespace AlertMotion

namespace AlertText {

QString headline(double frequencyHz) {
    return formatMHz(frequencyHz, 4) + QStringLiteral(" is on air");
}

QString bandName(const QString& presetID) {
    const ListenPreset* preset = Presets::byID(presetID);
    return preset ? preset->name : QString();
}

}  // namespace AlertText
