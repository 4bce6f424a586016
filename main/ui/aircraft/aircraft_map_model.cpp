// SPDX-License-Identifier: MIT
#include "ui/aircraft/aircraft_map_model.h"

#include <algorithm>
#include <unordered_set>

#include "ui/aircraft/aircraft_rules.h"

namespace {

bool hasUsablePosition(const Aircraft& a) {
    return a.latitude && a.longitude && mapgeo::isValidCoordinate(*a.latitude, *a.longitude);
}

// A break before a point that is left out moves to the next point kept.
std::vector<Aircraft::Coordinate> usablePoints(const std::vector<Aircraft::Coordinate>& trail) {
    std::vector<Aircraft::Coordinate> points;
    points.reserve(trail.size());
    bool pendingBreak = false;
    for (const Aircraft::Coordinate& c : trail) {
        if (mapgeo::isValidCoordinate(c.lat, c.lon)) {
            points.push_back(c);
            points.back().breakBefore = c.breakBefore || pendingBreak;
            pendingBreak = false;
        } else {
            pendingBreak = pendingBreak || c.breakBefore;
        }
    }
    return points;
}

}  // namespace

void AircraftMapModel::update(const std::vector<Aircraft>& aircraft,
                              std::optional<uint32_t> selected, int fitRequest) {
    m_selected = selected;
    sync(aircraft);
    if (fitRequest != m_lastFit || (!m_didFit && !aircraft.empty())) {
        m_lastFit = fitRequest;
        m_didFit = true;
        fit();
    }
    if (selected && selected != m_lastSelected) {
        const auto marker = m_markers.find(*selected);
        if (marker != m_markers.end()) {
            m_surface.centerOn(marker->second.lat, marker->second.lon);
        }
    }
    m_lastSelected = selected;
}

void AircraftMapModel::sync(const std::vector<Aircraft>& aircraft) {
    // The first of two entries with one address wins.
    std::unordered_map<uint32_t, const Aircraft*> index;
    index.reserve(aircraft.size());
    for (const Aircraft& a : aircraft) {
        index.emplace(a.icao, &a);
    }

    for (auto it = m_markers.begin(); it != m_markers.end();) {
        const auto found = index.find(it->first);
        // A position that is not a place on Earth takes the marker away as well.
        if (found == index.end() || !hasUsablePosition(*found->second)) {
            m_surface.removeMarker(it->first);
            if (m_lines.erase(it->first) > 0) {
                m_surface.removeLine(it->first);
            }
            std::erase(m_order, it->first);
            it = m_markers.erase(it);
        } else {
            ++it;
        }
    }

    // In list order, so new markers (and with them the fit's reference latitude) come in the
    // order the engine publishes.
    for (const Aircraft& entry : aircraft) {
        const uint32_t icao = entry.icao;
        const Aircraft* plane = index.at(icao);
        if (plane != &entry || !hasUsablePosition(*plane)) {
            continue;
        }
        const double lat = *plane->latitude;
        const double lon = *plane->longitude;
        auto [it, added] = m_markers.try_emplace(icao);
        Marker& marker = it->second;
        if (added) {
            m_surface.addMarker(icao, lat, lon);
            m_order.push_back(icao);
        } else if (marker.lat != lat || marker.lon != lon) {
            m_surface.moveMarker(icao, lat, lon);
        }
        marker.lat = lat;
        marker.lon = lon;

        MarkerLook look;
        look.label = airrules::planeLabel(*plane);
        // A lost track keeps the marker pointing the last known way; a new one points north.
        look.track =
            plane->track && std::isfinite(*plane->track) ? *plane->track : marker.look.track;
        look.selected = m_selected == icao;
        if (!marker.styled || look != marker.look) {
            m_surface.styleMarker(icao, look);
            marker.look = look;
            marker.styled = true;
        }

        // The tracker caps a trail at 400 points, after which it moves on without changing its
        // count: a moved last point redraws it as well, or the line would freeze there.
        if (plane->trail.size() >= 2) {
            const auto line = m_lines.find(icao);
            const bool changed = line == m_lines.end() || line->second.count != plane->trail.size()
                                 || !(line->second.last == plane->trail.back());
            if (changed) {
                std::vector<Aircraft::Coordinate> points = usablePoints(plane->trail);
                if (points.size() >= 2) {
                    m_surface.setLine(icao, points, LineStyle{m_selected == icao});
                    m_lines[icao] = Line{plane->trail.size(), plane->trail.back()};
                }
            }
        }
    }
}

void AircraftMapModel::fit() {
    if (m_order.empty()) {
        return;
    }
    std::vector<mapgeo::WorldPoint> points;
    points.reserve(m_order.size());
    for (uint32_t icao : m_order) {
        const Marker& m = m_markers.at(icao);
        points.push_back(mapgeo::project(m.lat, m.lon));
    }
    const Marker& first = m_markers.at(m_order.front());
    m_surface.showRect(mapgeo::fitRect(points, first.lat, kFitMinSpanM), kFitInset);
}
