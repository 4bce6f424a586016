// SPDX-License-Identifier: MIT
#pragma once

// Maidenhead grid locators, the squares radio amateurs use to name a place: 4, 6 or 8 characters
// in pairs (field "A".."R", square "0".."9", subsquare "a".."x", extended square "0".."9"). 4
// characters place a station to about 100 km, 6 to about 5 km, 8 to about 1 km. Positions are in
// degrees, latitude positive north, longitude positive east. Pure functions, any thread.

#include <optional>

#include <QString>

namespace Maidenhead {

struct Position {
    double lat = 0;
    double lon = 0;
};

// The canonical form of a typed square (field upper case, subsquare lower case), or none when
// the text is not a square. Spaces, tabs and other space separators around it are ignored; a line
// break is not, so "JF96\n" is not a square.
std::optional<QString> normalise(const QString& text);

// The square of a position, 4 characters for a precision below 6, 6 for 6 or 7, 8 from 8 up. A
// position outside the world is pulled onto its edge, and a latitude or longitude that is not a
// number onto the south or west edge.
QString locator(double latitude, double longitude, int precision = 4);

// The centre of a square, or none when the text is not one.
std::optional<Position> centre(const QString& text);

}  // namespace Maidenhead
