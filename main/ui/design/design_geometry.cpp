// SPDX-License-Identifier: MIT
#include "ui/design/design_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/design/icons.h"

namespace {

// A glyph box centred on a line of `height`, starting at x.
QRectF iconBoxAt(double x, double lineTop, double lineHeight, double symbolPt) {
    const double box = iconBox(symbolPt);
    return QRectF(x, lineTop + (lineHeight - box) / 2, box, box);
}

}  // namespace

// Works from left to right: padding, glyph box, gap, text, padding. The glyph and the text share
// one content height, the larger of the two. With a glyph box of 14, a line of 16 and text 40
// wide, the chip is 9 + 14 + 5 + 40 + 9 = 77 by 3 + 16 + 3 = 22.
ChipGeometry chipGeometry(double textWidth, double lineHeight) {
    using G = ChipGeometry;
    const double box = iconBox(G::kSymbolPt);
    const double content = std::max(box, lineHeight);
    ChipGeometry g;
    g.size = QSizeF(std::ceil(G::kPadH + box + G::kGap + textWidth + G::kPadH),
                    std::ceil(G::kPadV + content + G::kPadV));
    // Taken from the rounded-up height, so the fraction that ceil() adds is split above and below:
    // content of 15.5 gives a height of 22 and a top of 3.25.
    const double top = (g.size.height() - content) / 2;
    g.iconBox = iconBoxAt(G::kPadH, top, content, G::kSymbolPt);
    g.textRect = QRectF(G::kPadH + box + G::kGap, top, textWidth, content);
    return g;
}

// kHeight is a minimum: lines up to 16 high keep the 22 point pill, and a line of 17.2 makes it
// 24.
PillGeometry pillGeometry(double textWidth, double lineHeight, bool hasSymbol) {
    using G = PillGeometry;
    const double box = hasSymbol ? iconBox(G::kSymbolPt) : 0;
    // Without a symbol the gap goes together with the box, so the text starts right at the
    // padding.
    const double lead = hasSymbol ? box + G::kGap : 0;
    PillGeometry g;
    g.size = QSizeF(std::ceil(G::kPadH + lead + textWidth + G::kPadH),
                    std::max(G::kHeight, std::ceil(lineHeight + 6)));
    const double h = g.size.height();
    g.iconBox = hasSymbol ? iconBoxAt(G::kPadH, 0, h, G::kSymbolPt) : QRectF();
    g.textRect = QRectF(G::kPadH + lead, 0, textWidth, h);
    return g;
}

// Unlike the chip, the boxes span the full height and rely on centring within it. The button stays
// 28 high for lines up to 18.
ActionButtonGeometry actionButtonGeometry(double textWidth, double lineHeight) {
    using G = ActionButtonGeometry;
    const double box = iconBox(G::kSymbolPt);
    ActionButtonGeometry g;
    g.size = QSizeF(std::ceil(G::kPadH + box + G::kGap + textWidth + G::kPadH),
                    std::max(G::kHeight, std::ceil(lineHeight + 10)));
    const double h = g.size.height();
    g.iconBox = iconBoxAt(G::kPadH, 0, h, G::kSymbolPt);
    g.textRect = QRectF(G::kPadH + box + G::kGap, 0, textWidth, h);
    return g;
}

SearchFieldGeometry searchFieldGeometry(double width, double height) {
    using G = SearchFieldGeometry;
    SearchFieldGeometry g;
    const double box = iconBox(G::kSymbolPt);
    g.glyphBox = QRectF(G::kPadH, (height - box) / 2, box, box);
    g.clearBox = QRectF(width - G::kPadH - box, (height - box) / 2, box, box);
    // QRectF::right() is exactly x plus width, without the one-pixel offset of the integer QRect.
    g.textLeft = g.glyphBox.right() + G::kGap;
    return g;
}

RoundIconGeometry roundIconGeometry() {
    using G = RoundIconGeometry;
    RoundIconGeometry g;
    // 6 + 16 + 6 = 28, the same height as the search field and the action button.
    const double side = G::kPad + G::kFrame + G::kPad;
    g.size = QSizeF(side, side);
    g.iconBox = QRectF(G::kPad, G::kPad, G::kFrame, G::kFrame);
    return g;
}

PowerButtonGeometry powerButtonGeometry(double size, bool on) {
    PowerButtonGeometry g;
    g.symbolPoints = 0.36 * size;
    // Only the glyph shifts; the disc stays put. At size 50 the symbol is 18 points and moves 1.5
    // to the right while off.
    g.offsetX = on ? 0.0 : 0.03 * size;
    g.disc = QRectF(0, 0, size, size);
    const double box = iconBox(g.symbolPoints);
    g.iconBox = QRectF((size - box) / 2 + g.offsetX, (size - box) / 2, box, box);
    return g;
}

IconTileGeometry iconTileGeometry(TileSize size) {
    IconTileGeometry g;
    g.side = rawValue(size);
    g.symbolPoints = 0.56 * g.side;
    // The glyph box may not outgrow the tile.
    const double box = std::min(g.side, iconBox(g.symbolPoints));
    g.iconBox = QRectF((g.side - box) / 2, (g.side - box) / 2, box, box);
    return g;
}

PopoverGeometry popoverGeometry(double titleHeight, double textHeight) {
    using G = PopoverGeometry;
    PopoverGeometry g;
    const double inner = G::kWidth - 2 * G::kPad;
    g.titleRect = QRectF(G::kPad, G::kPad, inner, titleHeight);
    g.textRect = QRectF(G::kPad, G::kPad + titleHeight + G::kSpacing, inner, textHeight);
    // Only the height depends on the text: a title of 16 and text of 30.5 put the bottom at 66.5,
    // and with the padding 80.5 rounds up to 81.
    g.size = QSizeF(G::kWidth, std::ceil(g.textRect.bottom() + G::kPad));
    return g;
}

double recordingDotOpacity(double elapsedMs) {
    // fmod() of an infinite time is NaN, which would carry through to the opacity, so such input
    // rests at the low end.
    if (!std::isfinite(elapsedMs) || elapsedMs < 0) {
        return kRecordingDotLowOpacity;
    }
    const double period = 2 * kRecordingDotHalfPeriodMs;
    const double phase = std::fmod(elapsedMs, period);
    // Up for the first half, down for the second: the animation reverses on each repeat.
    double t = phase < kRecordingDotHalfPeriodMs ? phase / kRecordingDotHalfPeriodMs
                                                 : 2.0 - phase / kRecordingDotHalfPeriodMs;
    // Maps 0 to 0 and 1 to 1 with a flat slope at both ends. At 2000 ms the phase is 400, t is 0.5
    // and the opacity 0.35 + 0.65 * 0.5 = 0.675.
    const double eased = 0.5 - 0.5 * std::cos(std::numbers::pi * t);  // ease in and out
    return kRecordingDotLowOpacity + (1.0 - kRecordingDotLowOpacity) * eased;
}

int sliderPositionForValue(double value, double lo, double hi, int steps) {
    // Written as !(hi > lo) so that a NaN bound is refused as well as an empty or inverted range.
    if (!(hi > lo) || std::isnan(value) || steps <= 0) {
        return 0;
    }
    const double t = std::clamp((value - lo) / (hi - lo), 0.0, 1.0);
    // Rounds to the nearest step: 2.5 in [0, 10] with 1000 steps is position 250.
    return int(std::lround(t * steps));
}

double valueForSliderPosition(int position, double lo, double hi, int steps) {
    if (!(hi > lo) || steps <= 0) {
        return std::isfinite(lo) ? lo : 0.0;
    }
    const double t = std::clamp(double(position) / steps, 0.0, 1.0);
    // Ends land exactly on the range's bounds.
    if (position <= 0) {
        return lo;
    }
    if (position >= steps) {
        return hi;
    }
    return lo + t * (hi - lo);
}

double dockTrackWidth(double offered, double idealWidth) {
    // Raising the ideal to the minimum also keeps the bounds of the clamp below in order, which
    // std::clamp requires. With an ideal of 140, an offer of 50 gives 80, 100 stays 100 and 200
    // gives 140.
    const double ideal = std::max(kDockTrackMinWidth, idealWidth);
    if (std::isnan(offered)) {
        return ideal;
    }
    return std::clamp(offered, kDockTrackMinWidth, ideal);
}

QRectF hairlineRect(const QRectF& outer, double width) {
    const double inset = width / 2;
    return outer.adjusted(inset, inset, -inset, -inset);
}
