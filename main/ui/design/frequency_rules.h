// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include <QPoint>
#include <QRectF>
#include <QString>

// Pure rules of the large frequency read-out and of scroll tuning: the digit groups and the
// place value of each digit, typed-entry parsing, wheel steps, and the read-out's geometry.

// ---- digit groups ----

// One group of the read-out: its characters and the power of ten (in hertz) each one tunes.
struct DigitGroup {
    QString text;
    std::vector<int> places;
    // The place value of the character at `index`, 0 past the end of the list.
    int placeAt(int index) const;
};

// 104'900'000 Hz reads "104" "." "900" "000" " MHz". The frequency is rounded to whole hertz
// (halves away from zero); it is clamped to [0, 10^15] Hz first so that no value, NaN included,
// reaches the integer conversion unchecked (NaN reads as 0).
struct HeroReadout {
    DigitGroup mhz;  // no leading zeros, places k+5 .. 6 for k digits
    DigitGroup khz;  // three digits, places 5 4 3
    DigitGroup hz;   // three digits, places 2 1 0
    qint64 hz64 = 0;
};
HeroReadout heroReadout(double frequencyHz);

// The tuning step of one wheel step over a digit of place `place`: +10^place for an amount
// above zero, -10^place otherwise.
double digitStepHz(int place, double amount);

// ---- typed entry ----

// Text the field opens with: the frequency in MHz with four decimals ("104.9000"), whatever the
// locale.
QString frequencyEditText(double frequencyHz);

// Typed numbers beyond this are typing slips, not tuning requests; they change nothing.
inline constexpr double kTypedFrequencyLimitHz = 1e12;

// Whether a bare "hz" may end a typed frequency (the station's field knows only g, m and k).
enum class TypedUnits { withHz, withoutHz };

// Reads typed text as hertz, with no range check: blanks and tabs at both ends are dropped,
// letter case is ignored and "," reads as ".". An optional unit ends it (ghz, mhz, khz, hz, g, m,
// k; the first that matches wins), otherwise the number is in MHz. The number is a plain decimal
// with optional sign, fraction and exponent. "inf", "nan", hexadecimal, anything else, and
// results that are not finite give none. Every frequency field reads its text here and applies
// its own limits.
std::optional<double> readTypedHz(const QString& text, TypedUnits units = TypedUnits::withHz);

// readTypedHz() within kTypedFrequencyLimitHz. The engine clamps the result to its tuning range.
std::optional<double> parseTypedFrequency(const QString& text);

// What the read-out says after a typed frequency that the engine did not tune to as it stands:
// that it tuned to the lowest or the highest frequency the receiver reaches, or, while the
// centre is held (replaying a recording, recording the band), the recording covers; with that
// frequency in MHz. Empty when it tuned where asked.
QString clampedEntryNote(double askedHz, double tunedHz, bool centreHeld);

// ---- scroll steps ----

// Accumulates vertical scrolling and turns it into discrete steps. Precise deltas (pixels from
// trackpads and smooth mice, or degrees from high-resolution wheels) step every 14 units;
// line deltas from a notched wheel step once per line, so one notch is one step. The remainder
// is kept for the next event and never reset.
struct ScrollStepper {
    static constexpr double kPreciseThreshold = 14;
    static constexpr double kLineThreshold = 1;

    double accum = 0;
    // Adds `delta` and returns, for each step taken, the amount accumulated at that step (only
    // its sign matters). Non-finite deltas are ignored.
    std::vector<double> feed(double delta, bool precise);
};

// A wheel event's vertical movement as the stepper takes it. `pixelDelta` wins when not zero
// (precise, in pixels); otherwise `angleDelta` (eighths of a degree): whole notches of 120 are
// lines, anything finer is precise and counted in degrees (one notch = 15 >= 14, one step).
struct WheelDelta {
    double delta = 0;
    bool precise = false;
    bool operator==(const WheelDelta&) const = default;
};
WheelDelta wheelDelta(QPoint pixelDelta, QPoint angleDelta);

// ---- geometry ----

// Measured fonts of the read-out (monospaced digits, so one advance per font).
struct HeroMetrics {
    double bigDigit = 0;  // 44 pt digit advance
    double bigDot = 0;    // 44 pt light "."
    double bigAscent = 0, bigDescent = 0;
    double smallDigit = 0;  // 24 pt digit advance
    double smallAscent = 0, smallDescent = 0;
    double unitWidth = 0;  // " MHz" at 15 pt
    double unitAscent = 0, unitDescent = 0;
};

enum class HeroPart { mhz, dot, khz, hz, unit };

struct HeroGlyph {
    HeroPart part;
    QString text;   // one character, or the unit
    QRectF box;     // the character's frame (its advance by its font's line height)
    int place = 0;  // the place value of a digit (meaningless for the dot and the unit)
    bool isDigit() const { return part != HeroPart::dot && part != HeroPart::unit; }
};

// One row on a shared baseline, no spacing, the Hz group 4 pt further right.
struct HeroLayout {
    QSizeF size;
    double baseline = 0;
    std::vector<HeroGlyph> glyphs;
};
inline constexpr double kHeroHzLeadingPad = 4;
HeroLayout heroLayout(const HeroReadout& readout, const HeroMetrics& metrics);

// The digit glyph under `point`, or -1 (outside every digit, over the dot or the unit).
int heroDigitAt(const HeroLayout& layout, QPointF point);
