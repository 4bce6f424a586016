// SPDX-License-Identifier: MIT
#include "ui/design/frequency_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/common/formatters.h"
#include "core/common/number_text.h"

// Holds the arithmetic and text rules behind the frequency read-out, without any widgets. A
// frequency is split into digit groups whose places are powers of ten; the layout copies each
// place into its glyph, so a hit on a glyph leads to the step for that digit. Typed text goes the
// other way, into hertz, with an empty result when it can't be read. Apart from the scroll
// remainder kept in ScrollStepper, results depend only on the arguments.
int DigitGroup::placeAt(int index) const {
    return index >= 0 && index < int(places.size()) ? places[size_t(index)] : 0;
}

// Works in whole hertz so the groups can't disagree through rounding. 14,074,250 gives MHz 14, kHz
// 14,074 - 14,000 = 74 and a rest of 250; padding to three digits shows them as 14, 074 and 250.
HeroReadout heroReadout(double frequencyHz) {
    const qint64 hz = roundClamped(frequencyHz, 0, 1'000'000'000'000'000, 0);
    const qint64 mhz = hz / 1'000'000;
    const qint64 khz = hz / 1'000 - mhz * 1'000;
    const qint64 rest = hz % 1'000;

    HeroReadout r;
    r.hz64 = hz;
    r.mhz.text = QString::number(mhz);
    const int k = int(r.mhz.text.size());
    for (int i = 0; i < k; ++i) {
        // The last MHz digit has place 6 and each one to its left one more: for "14", k is 2 and
        // the places are 7 and 6.
        r.mhz.places.push_back(k + 5 - i);
    }
    r.khz.text = QStringLiteral("%1").arg(khz, 3, 10, QLatin1Char('0'));
    r.khz.places = {5, 4, 3};
    r.hz.text = QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
    r.hz.places = {2, 1, 0};
    return r;
}

// Only the sign of amount counts, not its size: place 3 with -2.5 gives -1000. Zero counts as
// downward.
double digitStepHz(int place, double amount) {
    const double step = std::pow(10.0, double(place));
    return amount > 0 ? step : -step;
}

QString frequencyEditText(double frequencyHz) {
    return formatMHzNumber(frequencyHz, 4);
}

namespace {

QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text[begin])) {
        ++begin;
    }
    while (end > begin && blank(text[end - 1])) {
        --end;
    }
    return text.mid(begin, end - begin);
}

}  // namespace

std::optional<double> readTypedHz(const QString& typed, TypedUnits units) {
    QString text = trimBlanks(typed).toLower();
    text.replace(QLatin1Char(','), QLatin1Char('.'));

    // Order matters, as the first match wins: "khz" also ends in "hz", so the longer units must be
    // tried before it.
    static const std::array<std::pair<const char*, double>, 7> kUnits{
        {
         {"ghz", 1e9},
         {"mhz", 1e6},
         {"khz", 1e3},
         {"hz", 1.0},
         {"g", 1e9},
         {"m", 1e6},
         {"k", 1e3},
         }
    };
    // A bare number is in MHz: "7.074" gives 7,074,000 Hz, while "7,074 kHz" becomes 7.074 times
    // 1000, or 7074 Hz.
    double multiplier = 1e6;
    for (const auto& [suffix, scale] : kUnits) {
        if (units == TypedUnits::withoutHz && scale == 1.0) {
            continue;
        }
        const QLatin1String unit(suffix);
        if (text.endsWith(unit)) {
            multiplier = scale;
            text = trimBlanks(text.chopped(unit.size()));
            break;
        }
    }
    const std::optional<double> number = parseNumber(text);
    if (!number) {
        return std::nullopt;
    }
    const double hz = *number * multiplier;
    // A finite number can still overflow to infinity once multiplied.
    if (!std::isfinite(hz)) {
        return std::nullopt;
    }
    return hz;
}

std::optional<double> parseTypedFrequency(const QString& typed) {
    const std::optional<double> hz = readTypedHz(typed, TypedUnits::withHz);
    // The limit applies to the magnitude, so the sign isn't checked here.
    if (!hz || std::abs(*hz) > kTypedFrequencyLimitHz) {
        return std::nullopt;
    }
    return hz;
}

// Returns an empty text when the request was met exactly or either number isn't finite. Otherwise,
// being tuned above the request means the lower limit was hit, and below it the upper one.
QString clampedEntryNote(double askedHz, double tunedHz, bool centreHeld) {
    if (askedHz == tunedHz || !std::isfinite(askedHz) || !std::isfinite(tunedHz)) {
        return QString();
    }
    return QStringLiteral("Tuned to the ")
           + (askedHz < tunedHz ? QStringLiteral("lowest") : QStringLiteral("highest"))
           + QStringLiteral(" frequency ")
           + (centreHeld ? QStringLiteral("the recording covers")
                         : QStringLiteral("the receiver reaches"))
           + QStringLiteral(", ") + formatMHz(tunedHz, 3);
}

// Movement adds up across calls, and what is left under the threshold carries over to the next. A
// delta of 2.5 thresholds from rest returns two entries, 2.5 and 1.5 thresholds, and keeps 0.5.
// Each entry stands for one step and its sign gives the direction; its size is just what had built
// up.
std::vector<double> ScrollStepper::feed(double delta, bool precise) {
    std::vector<double> steps;
    if (!std::isfinite(delta)) {
        return steps;
    }
    accum += delta;
    const double threshold = precise ? kPreciseThreshold : kLineThreshold;
    while (std::abs(accum) >= threshold) {
        steps.push_back(accum);
        accum += accum > 0 ? -threshold : threshold;
    }
    return steps;
}

// Pixel movement wins when present. Otherwise the angle is in eighths of a degree: multiples of
// 120 are whole wheel notches (-240 gives -2 lines), and anything else becomes degrees and counts
// as precise (60 gives 7.5).
WheelDelta wheelDelta(QPoint pixelDelta, QPoint angleDelta) {
    if (pixelDelta.y() != 0) {
        return {double(pixelDelta.y()), true};
    }
    const int eighths = angleDelta.y();
    if (eighths % 120 == 0) {
        return {eighths / 120.0, false};
    }
    return {eighths / 8.0, true};
}

// All glyphs share one baseline, set by the largest ascent, and each box starts its own ascent
// above it. With ascents of 40 and 20, the smaller digits' boxes start at 20. x runs on from glyph
// to glyph and ends as the total width.
HeroLayout heroLayout(const HeroReadout& readout, const HeroMetrics& m) {
    HeroLayout layout;
    const double ascent = std::max({m.bigAscent, m.smallAscent, m.unitAscent});
    const double descent = std::max({m.bigDescent, m.smallDescent, m.unitDescent});
    layout.baseline = ascent;
    double x = 0;
    auto add = [&](HeroPart part, const QString& text, double width, double a, double d,
                   int place) {
        layout.glyphs.push_back({part, text, QRectF(x, layout.baseline - a, width, a + d), place});
        x += width;
    };
    auto addGroup = [&](HeroPart part, const DigitGroup& group, double advance, double a,
                        double d) {
        for (int i = 0; i < int(group.text.size()); ++i) {
            add(part, group.text.mid(i, 1), advance, a, d, group.placeAt(i));
        }
    };
    addGroup(HeroPart::mhz, readout.mhz, m.bigDigit, m.bigAscent, m.bigDescent);
    add(HeroPart::dot, QStringLiteral("."), m.bigDot, m.bigAscent, m.bigDescent, 0);
    addGroup(HeroPart::khz, readout.khz, m.bigDigit, m.bigAscent, m.bigDescent);
    // The gap belongs to no glyph, so a point in it hits no digit.
    x += kHeroHzLeadingPad;
    addGroup(HeroPart::hz, readout.hz, m.smallDigit, m.smallAscent, m.smallDescent);
    add(HeroPart::unit, QStringLiteral(" MHz"), m.unitWidth, m.unitAscent, m.unitDescent, 0);
    layout.size = QSizeF(x, ascent + descent);
    return layout;
}

// Takes a point in the layout's own coordinates and returns an index into glyphs, or -1 over the
// dot, the unit or empty space. On an edge shared by two digits the left one wins, being tested
// first.
int heroDigitAt(const HeroLayout& layout, QPointF point) {
    for (int i = 0; i < int(layout.glyphs.size()); ++i) {
        const HeroGlyph& g = layout.glyphs[size_t(i)];
        if (g.isDigit() && g.box.contains(point)) {
            return i;
        }
    }
    return -1;
}
