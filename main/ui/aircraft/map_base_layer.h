// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

#include "ui/aircraft/map_basemap_rules.h"
#include "ui/aircraft/map_projection_rules.h"

struct Theme;

// Draws the map's base layer (water, coastlines, islands, lakes, borders and a graticule that
// suits the zoom) for a view into an image of device pixels. Lines outside the view are skipped
// by their bounding boxes and vertices less than a device pixel apart are dropped, so the cost
// follows what is visible, not the size of the data.
namespace mapbase {

// The compiled-in base map, unpacked on first use. A damaged resource leaves it empty (and says
// so once in the log): the map then shows water and the graticule only.
const basemap::BaseMap& shared();

// The graticule's spacing in degrees for a view: about four to eight lines across.
double graticuleStep(const mapgeo::Viewport& view);

// Paints the whole layer for `view` into `image` (device pixels, `dpr` device pixels a point).
void paint(QImage& image, double dpr, const mapgeo::Viewport& view, const basemap::BaseMap& map,
           const Theme& theme);

}  // namespace mapbase
