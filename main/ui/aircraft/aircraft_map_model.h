// SPDX-License-Identifier: MIT
#pragma once

// Keeps a map's markers and trail lines in step with the aircraft list: each update changes only
// what differs from the last one, fits the view once at the first aircraft and again on every
// change of the fit counter, and centres on a newly selected aircraft. Main thread; no widgets.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/signal/aircraft_tracker.h"
#include "ui/aircraft/map_surface.h"

class AircraftMapModel {
public:
    static constexpr double kFitInset = 60;  // points free around a fit
    static constexpr double kFitMinSpanM = 60'000;

    explicit AircraftMapModel(MapSurface& surface) : m_surface(surface) {}

    // `aircraft` are the aircraft to show, normally only those with a position; `selected` the
    // selected ICAO address; `fitRequest` the screen's fit counter.
    void update(const std::vector<Aircraft>& aircraft, std::optional<uint32_t> selected,
                int fitRequest);

    // The selection a click on the marker of `icao` asks for: always that aircraft, so a click on
    // the selected marker keeps it.
    static uint32_t selectionForClick(uint32_t icao) { return icao; }

    bool hasMarker(uint32_t icao) const { return m_markers.count(icao) > 0; }
    bool hasLine(uint32_t icao) const { return m_lines.count(icao) > 0; }
    size_t markerCount() const { return m_markers.size(); }
    bool didFit() const { return m_didFit; }

private:
    struct Marker {
        double lat = 0;
        double lon = 0;
        MarkerLook look;
        bool styled = false;
    };
    struct Line {
        size_t count = 0;
        Aircraft::Coordinate last;
    };

    void sync(const std::vector<Aircraft>& aircraft);
    void fit();

    MapSurface& m_surface;
    std::unordered_map<uint32_t, Marker> m_markers;
    std::unordered_map<uint32_t, Line> m_lines;
    std::optional<uint32_t> m_selected;
    int m_lastFit = 0;
    bool m_didFit = false;
    std::optional<uint32_t> m_lastSelected;
    // Markers in the order they were first added: the fit measures its minimum span at the
    // first one's latitude.
    std::vector<uint32_t> m_order;
};
