// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include <QImage>

#include "ui/station/remote_frequency_rules.h"

// The scope's spectrum drawn straight into device pixels. A QPainter fill under a trace of a
// few thousand points costs milliseconds a frame at device-pixel ratio 2; one pass over the
// pixels with two precomputed columns costs a fraction of that.

// Where the trace crosses each device column, in device pixels from the top: the polyline runs
// through level i (of n) at x = i * columns / (n - 1); `centre` is its height at the column's
// centre (where the fill starts), `low` and `high` the extent it covers inside the column.
// Levels that are not finite sit at the bottom of the window. Empty for fewer than two levels.
struct TraceColumns {
    std::vector<float> centre;
    std::vector<float> low;
    std::vector<float> high;
};
TraceColumns traceColumns(const std::vector<float>& levels, const LevelWindow& window, int columns,
                          int rows);

// What the last frame left in each column of the picture: rows above `clean` hold only their
// ground, rows from `settled` down only their fill; the trace and the border between ground and
// fill lie in between. Missing columns count as unknown (the whole column is drawn).
struct SpectrumRows {
    std::vector<int> clean;
    std::vector<int> settled;
};

// Fills `target` (32-bit, opaque): above the trace each pixel takes `ground` of its row, at and
// below it `filled` of its row (the two columns hold the background with its grid, and the same
// with the gradient laid over). Then the trace, `lineWidth` device pixels thick, is laid over in
// `trace`, its ends blended by their coverage. Columns shorter than the image leave the rest of
// it untouched. Only the rows of a column that this frame's or the last frame's trace and fill
// border reach are rewritten (as `rows` describes the last frame), so a noisy trace costs the
// few rows it moves rather than everything below it. On return `rows` describes this frame.
void rasterSpectrum(QImage& target, const TraceColumns& columns,
                    const std::vector<std::uint32_t>& ground,
                    const std::vector<std::uint32_t>& filled, QRgb trace, float lineWidth,
                    SpectrumRows& rows);
