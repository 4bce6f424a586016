// SPDX-License-Identifier: MIT
#pragma once

#include <QRectF>
#include <QSizeF>

#include "ui/design/tokens.h"

// Geometry of the painted shared controls, as pure functions of the measured text, so that
// sizeHint(), hit areas and paintEvent() all come from one place and can be tested without a
// display. Lengths are points (device-independent pixels).

// Chip: symbol (10 pt) and caption on one line, padding 9 left/right and 3 top/bottom, gap 5,
// radius 6.
struct ChipGeometry {
    QSizeF size;
    QRectF iconBox;
    QRectF textRect;
    static constexpr double kPadH = 9, kPadV = 3, kGap = 5, kRadius = 6, kSymbolPt = 10;
};
ChipGeometry chipGeometry(double textWidth, double lineHeight);

// PillButton: a small bordered push button; the symbol before the title only when given.
struct PillGeometry {
    QSizeF size;
    QRectF iconBox;  // empty without a symbol
    QRectF textRect;
    static constexpr double kPadH = 10, kHeight = 22, kGap = 5, kSymbolPt = 11;
};
PillGeometry pillGeometry(double textWidth, double lineHeight, bool hasSymbol);

// ActionButton: the screen header's large push button, symbol before the title.
struct ActionButtonGeometry {
    QSizeF size;
    QRectF iconBox;
    QRectF textRect;
    static constexpr double kPadH = 12, kHeight = 28, kGap = 6, kSymbolPt = 12, kRadius = 7;
};
ActionButtonGeometry actionButtonGeometry(double textWidth, double lineHeight);

// SearchField: a rounded field on the control ground with the search glyph before the text,
// as tall as the round and action buttons it sits beside.
struct SearchFieldGeometry {
    QRectF glyphBox;
    QRectF clearBox;  // the clear button at the right end
    double textLeft;  // left text margin: the text starts after the glyph
    static constexpr double kHeight = 28, kRadius = 7, kPadH = 8, kGap = 5, kSymbolPt = 12;
};
SearchFieldGeometry searchFieldGeometry(double width, double height);

// RoundIconButton: the symbol in a 16 x 16 frame inside a bordered button.
struct RoundIconGeometry {
    QSizeF size;
    QRectF iconBox;
    static constexpr double kFrame = 16, kPad = 6, kRadius = 6;
};
RoundIconGeometry roundIconGeometry();

// PowerButton: a disc of `size` with the symbol at 0.36 x size, moved right by 0.03 x size
// while off so a play triangle looks centred.
struct PowerButtonGeometry {
    double symbolPoints;  // the symbol's point size
    double offsetX;       // sideways shift of the symbol
    QRectF disc;
    QRectF iconBox;  // where the glyph is drawn
};
PowerButtonGeometry powerButtonGeometry(double size, bool on);

// IconTile: the symbol at 0.56 x the tile side, centred in the square tile; no background.
struct IconTileGeometry {
    double side;
    double symbolPoints;
    QRectF iconBox;
};
IconTileGeometry iconTileGeometry(TileSize size);

// EmptyState: the 26 pt symbol, title and text in a centred column, spacing 8; text lines at
// most 300 wide; the whole at least 160 tall.
struct EmptyStateGeometry {
    static constexpr double kSymbolPt = 26, kSpacing = 8, kTextMaxWidth = 300, kMinHeight = 160;
};

// InfoButton popover: 280 wide, padding 14, title then text with spacing 6.
struct PopoverGeometry {
    QSizeF size;
    QRectF titleRect;
    QRectF textRect;
    static constexpr double kWidth = 280, kPad = 14, kSpacing = 6;
};
// `textHeight` is the wrapped text's height at the inner width (kWidth - 2 kPad).
PopoverGeometry popoverGeometry(double titleHeight, double textHeight);

// RecordingDot: 8 x 8, pulsing between 0.35 and full opacity, 0.8 s each way, eased in and out.
inline constexpr double kRecordingDotSize = 8;
inline constexpr double kRecordingDotLowOpacity = 0.35;
inline constexpr double kRecordingDotHalfPeriodMs = 800;
double recordingDotOpacity(double elapsedMs);

// DockSlider: the slider works in integer steps; these map a value of [lo, hi] onto them and
// back. Out-of-range values clamp; NaN and an empty or inverted range read as the low end.
inline constexpr int kSliderSteps = 1000;
int sliderPositionForValue(double value, double lo, double hi, int steps = kSliderSteps);
double valueForSliderPosition(int position, double lo, double hi, int steps = kSliderSteps);

// The DockSlider track: at least 80 wide, `width` is its ideal and maximum width.
inline constexpr double kDockTrackMinWidth = 80;
inline constexpr double kDockTrackDefaultWidth = 140;
double dockTrackWidth(double offered, double idealWidth);

// Hairline rectangle: a stroke of `width` drawn inside `outer`'s edge.
QRectF hairlineRect(const QRectF& outer, double width = kHairline);
