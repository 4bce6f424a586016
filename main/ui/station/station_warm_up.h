// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

// The first time a face is drawn at a size, its font engine is created, its shaping plan built
// and its glyphs rasterised; the first time a symbol is drawn in a colour, its SVG is parsed.
// A station tab or the offline card brings several of each, several milliseconds landing in the
// frame that first shows them. This does that work ahead, one face or symbol per turn of the
// event loop while `screen` is shown, at its device-pixel ratio and in its theme, so no turn
// takes long. Once per process (a screen closed before the end lets the next one start over);
// later calls do nothing. Main thread only.
void warmStationScreens(QWidget* screen);
