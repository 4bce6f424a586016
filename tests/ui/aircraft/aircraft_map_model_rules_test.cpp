// SPDX-License-Identifier: MIT
// The aircraft map's model against a recording map surface.
#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "ui/aircraft/aircraft_map_model.h"

namespace {

// Drives AircraftMapModel with lists of aircraft and checks what it asks of the map, through a
// surface that records calls instead of drawing. A test passes update the whole current list, a
// selection and a fit request number, then reads the recorded markers, lines and counters. The
// model acts on differences from the update before, so the order of updates within a test matters.
// The surface also checks the calls themselves: a marker must be added before it is moved, styled
// or removed, and a line must be set before it is removed.
class FakeSurface : public MapSurface {
public:
    struct Marker {
        double lat = 0;
        double lon = 0;
        MarkerLook look;
    };
    std::map<uint32_t, Marker> markers;
    std::map<uint32_t, std::pair<std::vector<Aircraft::Coordinate>, LineStyle>> lines;
    // Counts calls to setLine, not lines held, so a redraw with the same points still shows up.
    int lineSets = 0;
    int adds = 0;
    int centres = 0;
    int fits = 0;
    double centreLat = 0;
    mapgeo::WorldRect lastRect;
    double lastInset = 0;

    void addMarker(uint32_t id, double lat, double lon) override {
        EXPECT_EQ(markers.count(id), 0u);
        markers[id] = {lat, lon, {}};
        ++adds;
    }
    void moveMarker(uint32_t id, double lat, double lon) override {
        // ASSERT returns from this method on failure, so the operator[] below cannot create a
        // marker for an id that was never added.
        ASSERT_EQ(markers.count(id), 1u);
        markers[id].lat = lat;
        markers[id].lon = lon;
    }
    void styleMarker(uint32_t id, const MarkerLook& look) override {
        ASSERT_EQ(markers.count(id), 1u);
        markers[id].look = look;
    }
    void removeMarker(uint32_t id) override { EXPECT_EQ(markers.erase(id), 1u); }
    void setLine(uint32_t id, const std::vector<Aircraft::Coordinate>& points,
                 LineStyle style) override {
        EXPECT_GE(points.size(), 2u);
        lines[id] = {points, style};
        ++lineSets;
    }
    void removeLine(uint32_t id) override { EXPECT_EQ(lines.erase(id), 1u); }
    void centerOn(double lat, double /*lon*/) override {
        ++centres;
        centreLat = lat;
    }
    void showRect(const mapgeo::WorldRect& rect, double inset) override {
        ++fits;
        lastRect = rect;
        lastInset = inset;
    }
};

// The trail runs oldest first, due north in steps of 0.01 degrees, and stops one step short of the
// aircraft: three points at latitude 52 are 51.97, 51.98 and 51.99.
Aircraft plane(uint32_t icao, double lat, double lon, size_t trail = 0) {
    Aircraft a;
    a.icao = icao;
    a.callsign = QStringLiteral("T%1").arg(icao);
    a.latitude = lat;
    a.longitude = lon;
    for (size_t i = 0; i < trail; ++i) {
        a.trail.push_back({lat - 0.01 * static_cast<double>(trail - i), lon});
    }
    return a;
}

class MapModel : public ::testing::Test {
protected:
    // Declared before the model, which is built on it: members are constructed in this order and
    // destroyed in reverse.
    FakeSurface surface;
    AircraftMapModel model{surface};
};

}  // namespace

TEST_F(MapModel, FitsOnceAtTheFirstAircraftToASixtyKilometreSquare) {
    model.update({}, std::nullopt, 0);
    EXPECT_EQ(surface.fits, 0);
    model.update({plane(1, 52, 0)}, std::nullopt, 0);
    ASSERT_EQ(surface.fits, 1);
    // The rectangle is in map points, so dividing by the points per metre at the aircraft's
    // latitude gives metres on the ground. A single aircraft spans nothing, so the whole 60 km is
    // the minimum size.
    EXPECT_NEAR(surface.lastRect.width() / mapgeo::pointsPerMetre(52), 60'000, 1e-3);
    EXPECT_NEAR(surface.lastRect.height(), surface.lastRect.width(), 1e-6);
    EXPECT_DOUBLE_EQ(surface.lastInset, 60);
    model.update({plane(1, 52, 0), plane(2, 53, 1)}, std::nullopt, 0);
    EXPECT_EQ(surface.fits, 1) << "later aircraft do not move the view";
    // The same aircraft as before; only the request number goes from 0 to 1, and that alone brings
    // the second fit.
    model.update({plane(1, 52, 0), plane(2, 53, 1)}, std::nullopt, 1);
    EXPECT_EQ(surface.fits, 2);
}

TEST_F(MapModel, AFitRequestWithoutMarkersCountsAsTheFirstFit) {
    model.update({}, std::nullopt, 1);
    EXPECT_EQ(surface.fits, 0);
    EXPECT_TRUE(model.didFit());
    // The request number is still 1, already used up by the empty update, and didFit holds back
    // the automatic first fit.
    model.update({plane(1, 52, 0)}, std::nullopt, 1);
    EXPECT_EQ(surface.fits, 0) << "no fit by itself afterwards";
}

TEST_F(MapModel, ThreeAircraftOverTwoHundredKilometres) {
    // 200 km east-west, 20 km north-south: only the short direction grows to 60 km.
    model.update({plane(1, 52.0, -1.46), plane(2, 52.09, 0.0), plane(3, 52.18, 1.46)}, std::nullopt,
                 0);
    ASSERT_EQ(surface.fits, 1);
    // The 1 m tolerance on the height ties the 60 km minimum to the scale at latitude 52.0; at the
    // middle aircraft's 52.09 it would come out about 120 m longer.
    const double ppm = mapgeo::pointsPerMetre(52.0);
    EXPECT_NEAR(surface.lastRect.width() / ppm, 200'000, 2'000);
    EXPECT_NEAR(surface.lastRect.height() / ppm, 60'000, 1);
}

TEST_F(MapModel, AnAircraftThatDropsOutAndComesBack) {
    model.update({plane(1, 52, 0, 3), plane(2, 52, 1, 3)}, std::nullopt, 0);
    ASSERT_EQ(surface.lines.size(), 2u);
    model.update({plane(2, 52, 1, 3)}, std::nullopt, 0);
    EXPECT_EQ(surface.markers.count(1), 0u);
    EXPECT_EQ(surface.lines.count(1), 0u);
    // Aircraft 1 must come back through addMarker, and with no line left over: moving its old
    // marker or removing its old line again would fail in the surface.
    model.update({plane(1, 52.1, 0, 1), plane(2, 52, 1, 3)}, std::nullopt, 0);
    EXPECT_EQ(surface.markers.count(1), 1u);
    EXPECT_EQ(surface.lines.count(1), 0u) << "one trail point draws no line";
    model.update({plane(1, 52.1, 0, 2), plane(2, 52, 1, 3)}, std::nullopt, 0);
    EXPECT_EQ(surface.lines.count(1), 1u);
}

TEST_F(MapModel, TrailsRedrawOnlyWhenTheyChangeAndACappedTrailStillMoves) {
    Aircraft a = plane(1, 52, 0, 400);
    model.update({a}, std::nullopt, 0);
    EXPECT_EQ(surface.lineSets, 1);
    model.update({a}, std::nullopt, 0);
    EXPECT_EQ(surface.lineSets, 1) << "unchanged trail, no redraw";
    // At the cap the oldest point goes and a new one comes: the count stays 400.
    a.trail.erase(a.trail.begin());
    // Neither the count nor most of the points differ from the last update, so a comparison by
    // length alone would miss this change.
    a.trail.push_back({52.01, 0.0});
    model.update({a}, std::nullopt, 0);
    EXPECT_EQ(surface.lineSets, 2);
    EXPECT_DOUBLE_EQ(surface.lines[1].first.back().lat, 52.01);
}

TEST_F(MapModel, LabelsTrackAndBadCoordinates) {
    Aircraft a = plane(1, 52, 0);
    a.altitude = 9999;
    a.track = 95;
    model.update({a}, std::nullopt, 0);
    EXPECT_EQ(surface.markers[1].look.label, QStringLiteral("T1  9999 ft"));
    // The label changes form at exactly 10,000 ft, where the flight level is the altitude in
    // hundreds of feet: 10,000 gives FL100.
    a.altitude = 10'000;
    a.track.reset();
    model.update({a}, std::nullopt, 0);
    EXPECT_EQ(surface.markers[1].look.label, QStringLiteral("T1  FL100"));
    EXPECT_DOUBLE_EQ(surface.markers[1].look.track, 95) << "a lost track keeps its direction";
    model.update({a, plane(2, 51, 0)}, std::nullopt, 0);
    EXPECT_DOUBLE_EQ(surface.markers[2].look.track, 0) << "a new marker points north";

    Aircraft nan = plane(3, std::nan(""), 0);
    Aircraft far = plane(4, 95, 0);
    Aircraft lon = plane(5, 10, 400);
    // Aircraft 2 is gone from this list, so its marker leaves too, and the one marker that remains
    // is aircraft 1.
    model.update({a, nan, far, lon}, std::nullopt, 0);
    EXPECT_EQ(surface.markers.size(), 1u) << "no marker for places not on Earth";
    a.latitude = std::numeric_limits<double>::infinity();
    model.update({a}, std::nullopt, 0);
    EXPECT_TRUE(surface.markers.empty()) << "a marker whose position goes bad leaves";
}

TEST_F(MapModel, SelectionRecoloursAndCentresOnce) {
    const std::vector<Aircraft> all{plane(1, 52, 0, 2), plane(2, 51, 1, 2)};
    model.update(all, std::nullopt, 0);
    model.update(all, 2u, 0);
    EXPECT_EQ(surface.centres, 1);
    EXPECT_DOUBLE_EQ(surface.centreLat, 51);
    EXPECT_TRUE(surface.markers[2].look.selected);
    EXPECT_FALSE(surface.markers[1].look.selected);
    // The click's result goes in as the next selection. Centring follows a change of selection,
    // not each update that has one.
    model.update(all, AircraftMapModel::selectionForClick(2), 0);
    EXPECT_EQ(surface.centres, 1) << "clicking the selected marker does not re-centre";
    model.update(all, 99u, 0);
    EXPECT_EQ(surface.centres, 1) << "a selection without a marker moves nothing";
    EXPECT_FALSE(surface.markers[2].look.selected);
    model.update(all, std::nullopt, 0);
    EXPECT_FALSE(surface.markers[1].look.selected);
    EXPECT_EQ(surface.centres, 1);
}

TEST_F(MapModel, TheFirstOfTwoEntriesWithOneAddressWins) {
    // If the second entry were applied as a move, the latitude would end at 10; if it were added
    // again, addMarker would fail on the duplicate id.
    model.update({plane(1, 52, 0), plane(1, 10, 10)}, std::nullopt, 0);
    ASSERT_EQ(surface.markers.size(), 1u);
    EXPECT_DOUBLE_EQ(surface.markers[1].lat, 52);
}
