// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QString>

#include "core/scanner/activity_records.h"

// What the alert banner shows. Every alert schedules its own hide kHideMs later; a hide removes
// whatever alert of the same frequency is on display then, so a repeat of the same channel goes
// with the first one's hide, while another channel's alert stays for its own full time.
class AlertTimeline {
public:
    static constexpr int kHideMs = 8000;

    const std::optional<ChannelActivity>& shown() const { return m_shown; }

    // A change of the activity log's last alert. A cleared alert leaves the banner alone.
    void take(const std::optional<ChannelActivity>& alert);
    // The hide scheduled for an alert on `frequencyHz`.
    void expire(double frequencyHz);
    // "Listen" or the close button.
    void dismiss() { m_shown.reset(); }

private:
    std::optional<ChannelActivity> m_shown;
};

// The banner's coming and going: a critically damped spring (no overshoot) that answers in
// 0.35 s. Progress from 0 to 1 after `seconds`; 1 from kSettleSeconds on, where it is within
// 0.1 % of its end.
namespace AlertMotion {

inline constexpr double kResponseSeconds = 0.35;
inline constexpr double kSettleSeconds = 0.52;
double spring(double seconds);

}  // namespace AlertMotion

namespace AlertText {

// "145.5000 MHz is on air".
QString headline(double frequencyHz);
// The name of the alert's band, empty for a channel outside every band.
QString bandName(const QString& presetID);

}  // namespace AlertText
