// SPDX-License-Identifier: MIT
#pragma once

#include <QSizeF>

class QPainter;
class RadioEngine;
struct Theme;

// The tuned channel's passband and centre line, drawn over the spectrum and the waterfall.
void paintPassband(QPainter& painter, const RadioEngine& radio, QSizeF size, const Theme& theme);
