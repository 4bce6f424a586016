// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

#include "core/library/iq_format.h"
#include "core/library/recording.h"

// The small spectrogram beside each library entry: time left to right across the whole
// recording, frequency bottom to top, in the waterfall's palette. An audio clip shows 0 to about
// 8 kHz, a band recording its whole width with the centre frequency in the middle (row 75).
//
// Files are never read whole: each column reads one block of 1,024 frames or pairs at its place,
// so a 12-hour clip or a 4 GB band file costs what a short one does. Stateless; any thread, and
// several at once for different records.
namespace Thumbnailer {

constexpr int kWidth = 480;   // columns asked for (the picture's width at most)
constexpr int kHeight = 150;  // frequency rows
constexpr int kBlock = 1024;  // frames (audio) or pairs (band) per column

// Where the columns of a file of `frames` frames (or pairs) start: column c at c * hop, for
// `columns` columns. No columns for 1,024 frames or fewer.
struct Layout {
    std::uint64_t hop = 1;
    int columns = 0;
};
Layout layout(std::uint64_t frames);

// kHeight levels in dB per column, lowest frequency first, oldest column first.
struct Columns {
    int count = 0;
    std::vector<float> levels;  // count * kHeight

    const float* column(int c) const { return levels.data() + static_cast<size_t>(c) * kHeight; }
};

// The columns of an audio clip (rows: bins 0 to 168 of 46.875 Hz at 48 kHz) or of an I/Q file.
// A file that cannot be read gives none; one that ends early gives the columns made so far.
Columns audioColumns(const QString& path);
Columns bandColumns(const IQSource& source);
// As above for a file of `pairs` pairs as measured earlier: blocks the file no longer holds
// whole end the picture.
Columns bandColumns(const IQSource& source, std::uint64_t pairs);

// The coloured picture, count x kHeight pixels, opaque ARGB32. Levels are spread between the
// 20th and 99.8th percentiles; levels that are not finite count as the lowest finite level.
// Null for no columns.
QImage image(const Columns& columns);

// Draws the record's thumbnail and writes it as PNG to its thumbnailURL(), replacing the file
// there. Returns false, writing nothing, when the file gives no columns or the PNG cannot be
// made or written.
bool render(const Recording& recording);

// Removes what writing a picture left in `folder` (the thumbnails folder when empty) when the
// program was killed: "<UUID>.png.saving-" and six letters or digits, last changed before
// `before`. Nothing else in the folder is touched. Returns the paths removed.
QStringList removeLeftovers(const QString& folder, const QDateTime& before);

}  // namespace Thumbnailer
