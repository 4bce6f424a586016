// SPDX-License-Identifier: MIT
#pragma once

// Small painting helpers shared by the monitoring charts, rows and cards.

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>

class QPainter;
struct Theme;

// The full-strength text colour (black in light, white in dark appearance), which the charts
// shade with their own opacities.
QColor primaryInk(const Theme& theme);

// One line of plain text centred on a point.
void paintCentredText(QPainter& painter, QPointF centre, const QString& text, const QFont& font,
                      const QColor& color);

// One line of plain text whose leading edge is vertically centred on a point.
void paintLeadingText(QPainter& painter, QPointF leadingMiddle, const QString& text,
                      const QFont& font, const QColor& color);
