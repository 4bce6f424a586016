// SPDX-License-Identifier: MIT
#pragma once

// What the aircraft map's model needs of a map: markers keyed by ICAO address that it adds,
// moves, styles and removes, trail lines that it sets whole and removes, and the two ways of
// moving the view. MapView implements it; tests use a recording fake.

#include <cstdint>
#include <vector>

#include <QString>

#include "core/signal/aircraft_tracker.h"
#include "ui/aircraft/map_projection_rules.h"

// How a marker is drawn.
struct MarkerLook {
    QString label;          // name and altitude
    double track = 0;       // degrees clockwise from north
    bool selected = false;  // amber and on top; teal otherwise
    friend bool operator==(const MarkerLook&, const MarkerLook&) = default;
};

// How a trail line is drawn: the selected aircraft's line is wider and stronger.
struct LineStyle {
    bool highlighted = false;
    friend bool operator==(const LineStyle&, const LineStyle&) = default;
};

class MapSurface {
public:
    virtual ~MapSurface() = default;

    virtual void addMarker(uint32_t id, double latDeg, double lonDeg) = 0;
    virtual void moveMarker(uint32_t id, double latDeg, double lonDeg) = 0;
    virtual void styleMarker(uint32_t id, const MarkerLook& look) = 0;
    virtual void removeMarker(uint32_t id) = 0;

    // Replaces the aircraft's trail line (points oldest first, at least two).
    virtual void setLine(uint32_t id, const std::vector<Aircraft::Coordinate>& points,
                         LineStyle style) = 0;
    virtual void removeLine(uint32_t id) = 0;

    // Moves the centre, keeping the scale.
    virtual void centerOn(double latDeg, double lonDeg) = 0;
    // Shows at least `rect` with `inset` points free on every side.
    virtual void showRect(const mapgeo::WorldRect& rect, double inset) = 0;
};
