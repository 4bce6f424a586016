// SPDX-License-Identifier: MIT
#include "ui/scanner/scanner_signal_rules.h"

#include <algorithm>
#include <cmath>

#include <QTextDocument>

#include "core/common/formatters.h"
#include "core/common/number_text.h"
#include "core/radio/presets.h"

namespace signalrow {

namespace {

// Cut towards zero; none for NaN, infinities and values beyond any sensible reading.
std::optional<std::int64_t> truncated(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    // Cutting before the conversion keeps the rounding from raising a value: 18.9 becomes 18, not
    // 19, and -3.7 becomes -3.
    return roundToInt64(std::trunc(value));
}

}  // namespace

bool isLive(const ActiveSignal& signal, Timestamp now) {
    return secondsBetween(signal.lastSeen, now) < kLiveSeconds;
}

QString frequencyText(const ActiveSignal& signal) {
    const ListenPreset* preset = Presets::byID(signal.presetID);
    // A step of 100 kHz is 0.1 MHz, so one decimal tells neighbouring channels apart; a 12.5 kHz
    // step needs the longer form.
    const int decimals = preset != nullptr && preset->step >= 100'000.0 ? 1 : 4;
    return formatMHz(signal.frequency, decimals);
}

QString bandName(const ActiveSignal& signal) {
    const ListenPreset* preset = Presets::byID(signal.presetID);
    return preset != nullptr ? preset->name : QString();
}

QString bandSymbol(const ActiveSignal& signal) {
    const ListenPreset* preset = Presets::byID(signal.presetID);
    return preset != nullptr ? preset->symbol : QStringLiteral("waveform");
}

QString countText(const ActiveSignal& signal) {
    const std::optional<std::int64_t> snr = truncated(signal.snrDB);
    return QString::number(signal.hits) + QStringLiteral("\u00D7 \u00B7 ")
           + (snr ? QString::number(*snr) + QStringLiteral(" dB") : QStringLiteral("\u2013"));
}

QString plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) {
        return text;
    }
    // The wrapper makes the tooltip read the text as rich text and so turn the escaped entities
    // back into the characters they stand for.
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

QString percentText(double share) {
    // A share of 0.999 reads 99, so 100 is kept for a full share.
    const std::optional<std::int64_t> percent = truncated(share * 100.0);
    return percent ? QString::number(*percent) : QStringLiteral("\u2013");
}

QString modeTooltip(const ActiveSignal& signal) {
    if (signal.isLikelyDigital()) {
        return QStringLiteral(
            "Always on and 20 kHz wide, probably a digital network. It can be seen but not "
            "listened to.");
    }
    // The full stop is added here, so modeReason should come without one.
    return signal.modeReason + QStringLiteral(". Chosen automatically: ")
           + percentText(signal.modeConfidence)
           + QStringLiteral("% of what the scanner heard agrees.");
}

QString barsTooltip(const ActiveSignal& signal) {
    return QStringLiteral("On air in ") + percentText(signal.dutyCycle())
           + QStringLiteral("% of recent passes");
}

std::vector<Bar> presenceBars(const std::vector<bool>& recent, double width, double height) {
    std::vector<Bar> bars;
    const size_t k = std::min(recent.size(), static_cast<size_t>(kBarSlots));
    const double slot = width / kBarSlots;
    // Each bar is 1 pt narrower than its slot, so a slot must be wider than that. The negated
    // tests also turn away NaN.
    if (k == 0 || !(slot > 1.0) || !(height > 0)) {
        return bars;
    }
    bars.reserve(k);
    // With 45 sweeps recorded, entries 15 to 44 are used.
    const size_t first = recent.size() - k;
    for (size_t j = 0; j < k; ++j) {
        const bool heard = recent[first + j];
        // A short history fills the right end: with 10 sweeps in 90 pt, slots are 3 pt wide, the
        // oldest goes to slot 20 at x 60.5 and the newest to slot 29 at 87.5. k is at most
        // kBarSlots, so the unsigned subtraction cannot wrap.
        const double x = static_cast<double>(j + kBarSlots - k) * slot + 0.5;
        // Bars stand on the bottom edge: in an 18 pt box a missed sweep is a 3.24 pt stub starting
        // at y 14.76.
        const double h = heard ? height : kBarGapHeight * height;
        bars.push_back(Bar{QRectF(x, height - h, slot - 1.0, h), heard});
    }
    return bars;
}

}  // namespace signalrow
