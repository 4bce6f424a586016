// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

#include <QSize>

// The main window's size across restarts: the size it had when it was last closed, kept in the
// preferences, within what the screen it opens on can show.
namespace WindowSize {

// The size a window opens at without a saved one.
inline constexpr QSize kStandard{1100, 720};

// A saved width and height as a size, or none when either is missing or no window could have
// had it (not positive, or past 100,000 pixels: a damaged or hand-edited preference).
std::optional<QSize> fromSaved(std::optional<std::int64_t> width,
                               std::optional<std::int64_t> height);

// The saved size, shrunk to the screen's free area (a smaller screen than the one it was saved
// on) but never under `minimum`, even on a screen smaller than that; the standard size when
// nothing usable was saved.
QSize opening(std::optional<QSize> saved, QSize available, QSize minimum);

}  // namespace WindowSize
