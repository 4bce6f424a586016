// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QStringView>

class QPainter;

// Stroke weight of outline glyphs (on their 24-unit grid); filled glyphs ignore it.
enum class IconWeight { Light, Regular, Semibold, Bold };
double iconStrokeWidth(IconWeight weight);

// Symbol glyphs at a point size are drawn in a box this much larger: the bundled glyphs leave a
// margin inside their 24-unit grid, and at the literal size they read small next to the text.
inline constexpr double kIconBoxScale = 1.2;
inline double iconBox(double symbolPoints) {
    return symbolPoints * kIconBoxScale;
}

// The icon layer. Safe from any thread (the caches are locked); QIcon itself is main-thread.
namespace Icons {

// True when the symbol name maps to a bundled glyph.
bool exists(QStringView name);

// The SVG text of a glyph with its colour and stroke weight substituted, or empty for an unknown
// name (logged once per name).
QByteArray svg(QStringView name, QColor color, IconWeight weight = IconWeight::Regular);

// Draws the glyph into `box` (logical coordinates) as vectors, so it is sharp at any device-pixel
// ratio; the box's origin is snapped to the device pixel grid. The colour's alpha is applied as
// opacity. An unknown name draws nothing.
void paint(QPainter& painter, const QRectF& box, QStringView name, QColor color,
           IconWeight weight = IconWeight::Regular);

// A square pixmap of `logicalPx` points at the given device-pixel ratio; null for unknown names.
QPixmap pixmap(QStringView name, QColor color, double logicalPx, double dpr,
               IconWeight weight = IconWeight::Regular);

// Colours of a QIcon per state. Unset colours follow the current Theme at paint time: normal
// textPrimary, disabled textFaint, checked (On) the accent.
struct IconColors {
    std::optional<QColor> normal;
    std::optional<QColor> disabled;
    std::optional<QColor> checked;
};

// A QIcon for menus, actions and tool buttons, drawn by an icon engine at the device-pixel ratio
// Qt asks for, so it never goes blurry on a scaled screen.
QIcon icon(QStringView name, IconColors colors = {}, IconWeight weight = IconWeight::Regular);

}  // namespace Icons
