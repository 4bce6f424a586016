// SPDX-License-Identifier: MIT
#include "ui/listen/listen_layout_rules.h"

#include <algorithm>
#include <cmath>

namespace listen_layout {

// Works out the Listen column's heights and the quiet-band helper's visibility from its arguments
// alone. cardHeight and helperFits charge the same padding, so a helper that fits leaves the card
// at least 160. For example, cardHeight(600, 300, 4) is 600 - (32 + 48 + 300) = 220.
double cardHeight(double height, double measuredSum, int shownSections) {
    const int gaps = std::max(0, shownSections - 1);
    const double card = height - (2 * kPadding + kPadding * gaps + measuredSum);
    if (!std::isfinite(card)) {
        return kMinCardHeight;
    }
    return std::max(kLowestCardHeight, card);
}

bool helperFits(double height, double measuredOthers, int shownOthers, double helperHeight,
                bool cardShown) {
    if (!cardShown) {
        return true;
    }
    // With the helper there is one section more, so one gap more.
    const double left =
        height - (2 * kPadding + kPadding * shownOthers + measuredOthers + helperHeight);
    // Height 600 with three others totalling 350 and a helper of 42 leaves 600 - (32 + 48 + 350 +
    // 42) = 128, so the helper does not fit.
    return left >= kMinCardHeight;
}

bool hidden(QStringView hideText, QStringView section) {
    // Pieces are not trimmed: "hero, card" names hero but not card.
    for (QStringView piece : hideText.split(u',', Qt::SkipEmptyParts)) {
        if (piece == section) {
            return true;
        }
    }
    return false;
}

bool isBurstyBand(QStringView presetID) {
    static constexpr std::array<QStringView, 9> kBursty{
        u"air", u"marine", u"pmr", u"vhfbiz", u"uhfbiz", u"ham2m", u"ham70", u"hamhf", u"sw"};
    return std::find(kBursty.begin(), kBursty.end(), presetID) != kBursty.end();
}

bool showHelper(const HelperInputs& in) {
    if (!in.listening && !in.snapshotEnv) {
        return false;
    }
    return in.preset.has_value() && isBurstyBand(*in.preset);
}

CardSplit cardSplit(double cardHeight) {
    // A height of 161 splits into 64, 1 and 96.
    const double h = std::isfinite(cardHeight) ? std::max(0.0, cardHeight - 1) : 0.0;
    return {0.4 * h, 1.0, 0.6 * h};
}

}  // namespace listen_layout
