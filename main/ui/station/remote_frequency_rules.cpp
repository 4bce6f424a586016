// SPDX-License-Identifier: MIT
#include "ui/station/remote_frequency_rules.h"

#include <algorithm>
#include <cmath>

#include "core/common/formatters.h"
#include "ui/design/frequency_rules.h"
#include "ui/station/station_overview_rules.h"

namespace {

// `topPlace` is the place of the first character and falls by one per character, so it must match
// the text's length: "145" from place 8 gives 1 at 8, 4 at 7 and 5 at 6.
std::vector<FrequencyDigit> groupDigits(const QString& text, int topPlace) {
    std::vector<FrequencyDigit> digits;
    int place = topPlace;
    for (QChar c : text) {
        digits.push_back({c, place--});
    }
    return digits;
}

}  // namespace

FrequencyGroups frequencyGroups(double hz) {
    long long f = 0;
    // The test comes before the cast, since converting NaN or an out-of-range double to an integer
    // is undefined in C++. A value such as 0.4 passes and still rounds to 0.
    if (std::isfinite(hz) && hz > 0 && hz <= kHighestTunableHz) {
        f = static_cast<long long>(std::round(hz));
    }
    const long long mhz = f / 1'000'000;
    const long long khz = f / 1'000 - mhz * 1'000;
    const long long rest = f % 1'000;
    const QString mhzText = QString::number(mhz);
    FrequencyGroups groups;
    // The last MHz digit must land on place 6, hence size + 5: "145" starts at 8, and the "0" of
    // an empty reading at 6.
    groups.mhz = groupDigits(mhzText, static_cast<int>(mhzText.size()) + 5);
    groups.khz = groupDigits(QStringLiteral("%1").arg(khz, 3, 10, QLatin1Char('0')), 5);
    groups.hz = groupDigits(QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0')), 2);
    return groups;
}

double steppedFrequency(double hz, int place, bool up) {
    const double step = std::pow(10.0, place);
    // Carries come from the addition: 99,900,000 Hz stepped up at place 5 gives 100,000,000. No
    // range is applied here.
    return up ? hz + step : hz - step;
}

QString frequencyEntryText(double hz) {
    return formatMHzNumber(hz, 4);
}

std::optional<double> typedFrequency(const QString& text) {
    const std::optional<double> hz = readTypedHz(text, TypedUnits::withoutHz);
    if (!hz || *hz < kLowestTunableHz || *hz > kHighestTunableHz) {
        return std::nullopt;
    }
    return hz;
}

double ScopeSpan::xOf(double hz) const {
    return rate > 0 ? (hz - left) / rate * width : 0;
}

double ScopeSpan::hzAt(double x) const {
    // Before the scope has a width the divisor is 1, not 0.
    return left + x / std::max(1.0, width) * rate;
}

ScopeSpan scopeSpan(double captureCentre, double rate, double frequency, double width) {
    const double centre = captureCentre > 0 ? captureCentre : frequency;
    return {centre - rate / 2, rate, width};
}

double modeStep(DemodMode mode) {
    switch (mode) {
        case DemodMode::wfm:
            return 100'000;
        case DemodMode::nfm:
            return 6'250;
        case DemodMode::am:
            return 5'000;
        case DemodMode::usb:
        case DemodMode::lsb:
            return 500;
    }
    return 6'250;
}

double snapToStep(double hz, DemodMode mode) {
    const double step = modeStep(mode);
    // In narrow FM, 145,503,000 / 6,250 is 23,280.48, which rounds to 23,280 steps, or 145,500,000
    // Hz.
    return std::round(hz / step) * step;
}

ScopeAxis scopeAxis(const ScopeSpan& span) {
    return {formatMHz(span.left, 3), formatMHz(span.left + span.rate / 2, 3),
            formatMHz(span.left + span.rate, 3)};
}

Passband passband(double frequency, double bandwidth, DemodMode mode) {
    switch (mode) {
        case DemodMode::lsb:
            return {frequency - bandwidth, frequency};
        case DemodMode::usb:
            return {frequency, frequency + bandwidth};
        default:
            return {frequency - bandwidth / 2, frequency + bandwidth / 2};
    }
}

PassbandRect passbandRect(const ScopeSpan& span, const Passband& band) {
    const double low = span.xOf(band.low);
    // A band too narrow to see grows to the right; its low edge stays exact.
    return {low, std::max(2.0, span.xOf(band.high) - low)};
}

LevelWindow levelWindow(double floor) {
    const double f = std::isfinite(floor) ? floor : -110;
    // Rounding down to a multiple of 5 keeps the window still while the level drifts a little: -97
    // gives -100, so the window is -110 to -40.
    const double bottom = std::floor(f / 5) * 5 - 10;
    return {bottom, bottom + 70};
}

double readoutX(double hover, double width) {
    // Near the right edge the reserve wins: at width 600 and hover 550, the readout starts at 490,
    // not 556.
    return std::min(hover + 6, width - kReadoutReserve);
}
