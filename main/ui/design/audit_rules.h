// SPDX-License-Identifier: MIT
#pragma once

#include <QRectF>
#include <QString>

// The layout audit's findings on the widget tree, as lines of text. Pure: the walk over the
// widgets is LayoutAuditScan. Coordinates are the window's, in points; numbers are whole,
// truncated toward zero.
namespace AuditRules {

// "x 220…1400 w 1180 y 10…30 h 20".
QString box(const QRectF& r);

// Which edges of `inner` pass those of `outer` by more than `slack` points.
struct Overflow {
    bool horizontal = false;
    bool vertical = false;
    bool any() const { return horizontal || vertical; }
};
Overflow overflow(const QRectF& inner, const QRectF& outer, double slack = 0.5);

// How far a text's ink box may pass its clip before the text counts as cut: the glyph boxes the
// font engine gives are rounded out to whole pixels, so up to a pixel of them can be empty.
inline constexpr double kInkSlack = 1.5;

// `outer` with no edges in the axes a scroll area can scroll along: content cut off there can
// be scrolled into view.
QRectF openAlong(const QRectF& outer, bool horizontal, bool vertical);

// A drawn text whose ink passes the part of the window its widget can show.
QString cutLine(const QString& where, const QString& who, const QString& text, const QRectF& ink,
                const QRectF& shown);

// A text drawn over another that the same widget drew before it.
QString overLine(const QString& where, const QString& who, const QString& top, const QString& under,
                 const QRectF& overlap);

// A text cut with an ellipsis where nothing says it may be.
QString elidedLine(const QString& where, const QString& who, const QString& full,
                   const QString& shown, double needed, double width);

// Whether a cut the place allows still leaves too little to read: fewer than
// kMinKeptCharacters of the text (less the ellipsis and blanks) where the text has more. A status
// line cut to "…" says nothing, whatever the place allows.
inline constexpr int kMinKeptCharacters = 6;
bool cutLeavesTooLittle(const QString& full, const QString& shown);

// A text the place may cut, cut to (next to) nothing.
QString elidedAwayLine(const QString& where, const QString& who, const QString& full,
                       const QString& shown, double width);

// A text that keeps some words whole (the program's own, beside a name that may be cut), cut
// into those words: `needed` is the least width that shows them whole.
QString keptCutLine(const QString& where, const QString& who, const QString& full,
                    const QString& kept, const QString& shown, double needed, double width);

// A field without the focus that shows only part of its text, with no ellipsis: a person sees
// a cut word and cannot tell what is missing.
QString fieldCutLine(const QString& where, const QString& who, const QString& text, double needed,
                     double width);

// A text that one of the widget's own children covers.
QString underLine(const QString& where, const QString& who, const QString& text,
                  const QString& child, const QRectF& overlap);

// A wrapping label shorter than its lines.
QString tallerLine(const QString& where, const QString& who, const QString& text, double needed,
                   double height);

// A sheet (a dialog of a window) larger than its window: it covers the window's title bar or
// runs past its edge. Sizes are the frames'.
QString sheetLine(const QString& who, const QSizeF& sheet, const QString& window,
                  const QSizeF& windowSize);

// A widget whose frame passes its parent's.
QString pastParentLine(const QString& where, const QString& who, const QRectF& frame,
                       const QString& parent, const QRectF& parentFrame);

}  // namespace AuditRules
