// SPDX-License-Identifier: MIT
#pragma once

// Texts of the aircraft screen and its map: the marker label, a row's detail line, the header's
// subtitle and the notice over an empty map. Pure functions.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QLocale>
#include <QString>
#include <QStringList>

#include "core/signal/aircraft_tracker.h"

namespace airrules {

// "DMO101  FL360", "GHAWK  2500 ft", or the name alone without an altitude.
QString planeLabel(const Aircraft& plane);

// "36,000 ft · 460 kt · 095° · climbing", "no position yet", or "Identifying…". The altitude is
// grouped as `locale` groups integers; values that are not numbers are left out.
QString detailLine(const Aircraft& plane, const QLocale& locale = QLocale());

// The detail line set in lines of at most `width`, broken between its parts (the " · " at a
// break is left out), so that a narrow list shows "no position yet" on a second line instead of
// cutting it off. At most `maxLines`: what does not fit in them stays on the last line, to be cut
// there. `measure` gives a text's width.
QStringList wrapDetail(const QString& line, double width,
                       const std::function<double(const QString&)>& measure, int maxLines = 2);

// "3 aircraft · 120 messages" while watching, else "Not running".
QString subtitle(bool tracking, size_t aircraft, int messages);

// "2 on the map"
QString onMapText(size_t located);
// "431 msgs"
QString messagesText(int messages);

// The notice shown over the map while no aircraft has a position.
struct Notice {
    QString symbol;
    QString title;
    QString text;
};
Notice notice(bool tracking, size_t heard);

// The aircraft that have a position, in the published order.
std::vector<Aircraft> located(const std::vector<Aircraft>& all);

// The selection after a click on the row of `icao`: a click on the selected row clears it.
std::optional<uint32_t> afterRowClick(std::optional<uint32_t> selected, uint32_t icao);

// Clockwise rotation of a right-pointing plane symbol so that it points along `track`
// (north up); 0 without a known, finite track.
double rowIconRotation(const std::optional<double>& track);

inline const QString kInfo = QStringLiteral(
    "Airliners send their identity, position and speed on 1090 MHz about twice a second. "
    "Sondrelix decodes them and puts each aircraft on the map. A short antenna (about 7 cm) "
    "high up near a window works best.");

}  // namespace airrules
