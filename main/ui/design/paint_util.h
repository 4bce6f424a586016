// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;
struct Theme;

// A rounded shape filled with `fill`, then stroked with `stroke` at `strokeWidth` inside its
// edge (so a 0.5 pt hairline never spills outside the shape). Either colour may be transparent.
void paintRoundedPanel(QPainter& painter, const QRectF& rect, double radius, const QColor& fill,
                       const QColor& stroke, double strokeWidth = 0.5);

// The face of a bordered button: white in light, a lifted grey in dark appearance.
QColor buttonFace(const Theme& theme);

// The label of a disabled bordered button, on that face. The faint text colour of light
// appearance; in dark, faint text gave about 1.6 : 1 on the lifted grey and was barely readable,
// so a brighter grey (about 3.4 : 1), still well below an enabled label.
QColor disabledButtonLabel(const Theme& theme);

// Keyboard focus ring around a control's shape.
void paintFocusRing(QPainter& painter, const QRectF& rect, double radius, const QColor& accent);

// One line of plain text, vertically centred in `rect` (never interpreted as markup).
void paintTextLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                   const QColor& color, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);

// The shade a pressed or hovered control is overlaid with.
QColor pressOverlay(const Theme& theme, bool pressed);
