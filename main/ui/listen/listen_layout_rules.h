// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <optional>

#include <QList>
#include <QString>
#include <QStringView>

// The Listen screen's column: which sections show and how tall the spectrum card is. Lengths are
// points.
namespace listen_layout {

inline constexpr double kPadding = 16;  // outer padding and the spacing between sections
inline constexpr double kMinCardHeight = 160;
// Below its 160 only to keep the dock whole in a column made lower (the alert banner over a
// 600 pt window); lower still, the column is cut at the bottom.
inline constexpr double kLowestCardHeight = 120;

// The card takes what the measured sections leave: H - (2 x 16 + 16 x gaps + measured), at least
// 120. `shownSections` counts the card too; gaps = shown - 1 (0 when nothing shows). A height
// that is not finite gives 160.
double cardHeight(double height, double measuredSum, int shownSections);

// Whether the quiet-band helper, `helperHeight` tall, still leaves the card its 160 points beside
// the other shown sections (`measuredOthers` tall, `shownOthers` of them counting the card). The
// helper is a tip: in a window too low for the whole of it, it takes its short form. Without a
// card there is nothing to keep and it always fits.
bool helperFits(double height, double measuredOthers, int shownOthers, double helperHeight,
                bool cardShown = true);

// Whether SONDRELIX_DEBUG_HIDE's text names the section: split at commas, empty pieces dropped,
// exact and case-sensitive, blanks kept.
bool hidden(QStringView hideText, QStringView section);

// Bands where silence is normal: every band of the plan but broadcast FM.
bool isBurstyBand(QStringView presetID);

struct HelperInputs {
    bool listening = false;         // the engine's activity is listening
    bool snapshotEnv = false;       // SONDRELIX_SNAPSHOT is present, any value
    std::optional<QString> preset;  // id of the tuned frequency's band
};
bool showHelper(const HelperInputs& in);

// The dock comes in three widths; the widest whose ideal width fits is shown.
struct DockVariant {
    double slider;
    bool showWidth;
};
inline constexpr std::array<DockVariant, 3> kDockVariants{
    DockVariant{140, true },
    DockVariant{96,  true },
    DockVariant{80,  false}
};
// The gap between the dock's groups, and the narrower gap the narrowest variant closes to when the
// usual one does not fit: at 24 it is about 40 points wider than the dock of the smallest window.
inline constexpr double kDockSpacing = 24;
inline constexpr double kNarrowDockSpacing = 12;
// The squelch slider is 0.65 of the dock's slider width.
inline double squelchWidth(double slider) {
    return 0.65 * slider;
}

// The card's picture: spectrum 0.4 x h, a 1 pt rule, waterfall 0.6 x h, where h = H - 1 >= 0.
struct CardSplit {
    double spectrum;
    double rule;
    double waterfall;
};
CardSplit cardSplit(double cardHeight);

}  // namespace listen_layout
