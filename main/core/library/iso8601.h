// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

// ISO 8601 internet date-time text, as library.json and SigMF metadata store dates. Always UTC
// on writing, ASCII digits whatever the locale.

// "2025-03-01T18:04:05Z": whole seconds, the fraction dropped. Empty for an invalid date.
QString isoDateText(const QDateTime& date);
// "2025-03-01T18:04:05.123Z": with milliseconds.
QString isoDateTextWithMs(const QDateTime& date);

// Reads "YYYY-MM-DDTHH:MM:SS" followed by "Z" or a "+hh:mm"/"-hh:mm" offset, nothing else (no
// fraction, no missing parts, no impossible dates such as February 30). Returns a UTC date.
std::optional<QDateTime> dateFromIsoText(const QString& text);
