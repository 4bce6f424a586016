// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QDate>
#include <QLocale>
#include <QString>
#include <QUuid>

#include "core/library/recording.h"

// What the recordings screen shows of the library: the filter menu, the search, the day groups,
// the header's summary and the rows of the list. Pure functions of their arguments; the clock
// and the locale are passed in so a test fixes both.
namespace LibraryRules {

// The filter menu, in menu order; the caption is also the value's text form.
enum class Filter { all, clips, audio, band, starred };
inline constexpr Filter kAllFilters[] = {Filter::all, Filter::clips, Filter::audio, Filter::band,
                                         Filter::starred};
QString caption(Filter filter);
// Exactly one of the five captions; none for any other text.
std::optional<Filter> filterFromCaption(const QString& text);

bool keeps(Filter filter, const Recording& recording);

// True when the lower-cased query is part of the title, the notes, the transcript, the
// frequency as "%.3f" MHz (a point as separator) or the band's name, each lower-cased. The
// query is used as typed: a trailing space must be matched by a space.
bool matches(const Recording& recording, const QString& query);

// The library's order kept; the filter, then the search when the query is not empty.
std::vector<const Recording*> visible(const std::vector<Recording>& items, Filter filter,
                                      const QString& query);

// "Today", "Yesterday", else the date in the locale's long form (weekday, day, month, year).
QString dayLabel(const QDate& day, const QDate& today, const QLocale& locale);

// Groups in the order their labels first occur; a label occurs once, so a recording joins the
// first group with its label even when other days lie between.
struct DayGroup {
    QString label;
    std::vector<const Recording*> recordings;
};
std::vector<DayGroup> groupByDay(const std::vector<const Recording*>& recordings,
                                 const QDate& today, const QLocale& locale);

// One line of the list: a day header or a recording. The list view shows these rows, so a
// header scrolls with its recordings and only the rows on screen are painted.
struct ListRow {
    const Recording* recording = nullptr;  // null for a day header
    QString label;                         // the day of a header
};
std::vector<ListRow> listRows(const std::vector<DayGroup>& groups);

// A size in decimal units in the file manager's style: "Zero KB", "512 bytes", "12 KB",
// "1.2 MB", "3.45 GB".
QString fileSizeText(std::int64_t bytes);

// The header's summary: "Nothing saved yet", else "<count> saved · <size>".
QString summaryText(std::size_t count, std::int64_t totalBytes);

// The recording with this id in the whole library (not the filtered list), or null.
const Recording* selected(const std::vector<Recording>& items, const std::optional<QUuid>& id);

// The deletion question for a file of the program's own or an outside file opened in place.
struct DeleteTexts {
    QString title;
    QString message;
    QString confirm;
};
DeleteTexts deleteTexts(bool external);

// Empty states of the list.
struct EmptyTexts {
    QString title;
    QString text;
};
EmptyTexts emptyListTexts(bool libraryEmpty);

// The open dialog's file filter: the explanation as its description, then one "*.ext" pattern
// per extension, in order.
QString iqNameFilter(const std::vector<QString>& extensions);

}  // namespace LibraryRules
