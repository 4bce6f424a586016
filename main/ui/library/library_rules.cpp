// SPDX-License-Identifier: MIT
#include "ui/library/library_rules.h"

#include <algorithm>
#include <cmath>

#include <QStringList>

#include "core/common/formatters.h"
#include "core/radio/presets.h"

namespace LibraryRules {

// Turns the library's recordings into what the list shows. visible narrows them with keeps and
// matches, groupByDay gathers the result under day labels, and listRows flattens the groups into
// headers and recordings. What travels between these steps is pointers into the caller's vector,
// so the rows are valid only while that vector stays unchanged. The other functions word the
// captions, sizes, questions and the file dialog's filter.
QString caption(Filter filter) {
    switch (filter) {
        case Filter::all:
            return QStringLiteral("All");
        case Filter::clips:
            return QStringLiteral("Transmissions");
        case Filter::audio:
            return QStringLiteral("Audio");
        case Filter::band:
            return QStringLiteral("Band");
        case Filter::starred:
            return QStringLiteral("Starred");
    }
    return QStringLiteral("All");
}

// Compares with caption itself, so a reworded caption is still found; case and spaces must agree
// exactly.
std::optional<Filter> filterFromCaption(const QString& text) {
    for (Filter filter : kAllFilters) {
        if (caption(filter) == text) {
            return filter;
        }
    }
    return std::nullopt;
}

bool keeps(Filter filter, const Recording& recording) {
    switch (filter) {
        case Filter::all:
            return true;
        case Filter::clips:
            // Transmissions are told by what started the recording, Audio and Band by its kind, so
            // one recording can pass more than one filter.
            return recording.trigger == Recording::Trigger::transmission;
        case Filter::audio:
            return recording.kind == Recording::Kind::audio;
        case Filter::band:
            return recording.kind == Recording::Kind::band;
        case Filter::starred:
            return recording.starred;
    }
    return true;
}

namespace {

// The frequency in MHz with three decimals, as the screens write it (a point whatever the
// locale); a frequency that is not a number reads "nan", which no digit query matches.
QString frequencyText(double hz) {
    return formatMHzNumber(hz, 3);
}

// Lowers only the field: the caller must pass a query that is already in lower case, or its
// capitals never match.
bool contains(const QString& field, const QString& lowered) {
    return field.toLower().contains(lowered);
}

}  // namespace

bool matches(const Recording& recording, const QString& query) {
    const QString lowered = query.toLower();
    if (contains(recording.title, lowered) || contains(recording.notes, lowered)) {
        return true;
    }
    if (recording.transcript && contains(*recording.transcript, lowered)) {
        return true;
    }
    // The text has fixed decimals: 145500000 Hz reads "145.500", so "145.5" finds it and
    // "145.5000" does not.
    if (frequencyText(recording.frequency).contains(lowered)) {
        return true;
    }
    const ListenPreset* preset = Presets::byID(recording.presetID.value_or(QString()));
    return preset != nullptr && contains(preset->name, lowered);
}

std::vector<const Recording*> visible(const std::vector<Recording>& items, Filter filter,
                                      const QString& query) {
    std::vector<const Recording*> out;
    out.reserve(items.size());
    for (const Recording& recording : items) {
        // An empty query is part of every text, so matches would accept all of them; asking first
        // spares the lower-casing.
        if (keeps(filter, recording) && (query.isEmpty() || matches(recording, query))) {
            out.push_back(&recording);
        }
    }
    return out;
}

// A day after today gets the long date too, since only today and the day before have words.
QString dayLabel(const QDate& day, const QDate& today, const QLocale& locale) {
    if (day == today) {
        return QStringLiteral("Today");
    }
    if (day == today.addDays(-1)) {
        return QStringLiteral("Yesterday");
    }
    return locale.toString(day, QLocale::LongFormat);
}

std::vector<DayGroup> groupByDay(const std::vector<const Recording*>& recordings,
                                 const QDate& today, const QLocale& locale) {
    std::vector<DayGroup> groups;
    // Recordings of one day are mostly next to each other: the label of the last date seen is
    // reused instead of formatting a long date for every row.
    QDate lastDay;
    QString lastLabel;
    for (const Recording* recording : recordings) {
        const QDate day = recording->started.toLocalTime().date();
        // lastDay starts as a null date, which equals the date of a recording without a valid
        // start; the test for an empty label makes sure such a first row still goes through
        // dayLabel.
        if (day != lastDay || lastLabel.isEmpty()) {
            lastDay = day;
            lastLabel = dayLabel(day, today, locale);
        }
        // Searches all groups, not just the last: days in the order Monday, Tuesday, Monday give
        // two groups, the first with two recordings.
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const DayGroup& g) { return g.label == lastLabel; });
        if (it == groups.end()) {
            groups.push_back(DayGroup{lastLabel, {recording}});
        } else {
            it->recordings.push_back(recording);
        }
    }
    return groups;
}

// Each group adds its header and then its recordings in order, so groups of 2 and 1 make 5 rows.
std::vector<ListRow> listRows(const std::vector<DayGroup>& groups) {
    std::vector<ListRow> rows;
    for (const DayGroup& group : groups) {
        rows.push_back(ListRow{nullptr, group.label});
        for (const Recording* recording : group.recordings) {
            rows.push_back(ListRow{recording, QString()});
        }
    }
    return rows;
}

QString fileSizeText(std::int64_t bytes) {
    if (bytes <= 0) {
        return QStringLiteral("Zero KB");
    }
    if (bytes < 1000) {
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    }
    const double value = static_cast<double>(bytes);
    struct Unit {
        double size;
        const char* name;
        int decimals;
    };
    static constexpr Unit kUnits[] = {
        {1e3,  "KB", 0},
        {1e6,  "MB", 1},
        {1e9,  "GB", 2},
        {1e12, "TB", 2},
        {1e15, "PB", 2}
    };
    const Unit* unit = &kUnits[0];
    // The sizes ascend, so the last one that fits wins: 1,234,567 bytes passes KB and MB, and
    // reads "1.2 MB".
    for (const Unit& candidate : kUnits) {
        if (value >= candidate.size) {
            unit = &candidate;
        }
    }
    // Rounding may carry into the next unit ("1000 KB"): that size reads in the larger unit.
    double shown = value / unit->size;
    const double scale = std::pow(10.0, unit->decimals);
    shown = std::round(shown * scale) / scale;
    // 999,600 bytes rounds to 1000 KB, so it is worked out again from the full value as 1 MB. The
    // last unit has no larger one and may show 1000 or more.
    if (shown >= 1000.0 && unit != &kUnits[std::size(kUnits) - 1]) {
        ++unit;
        shown = std::round(value / unit->size * std::pow(10.0, unit->decimals))
                / std::pow(10.0, unit->decimals);
    }
    QString number = QString::number(shown, 'f', unit->decimals);
    // Zeros are dropped only after a point: "1.50" becomes "1.5" and "2.00" becomes "2", while
    // "100" keeps its zeros.
    if (number.contains(QLatin1Char('.'))) {
        while (number.endsWith(QLatin1Char('0'))) {
            number.chop(1);
        }
        if (number.endsWith(QLatin1Char('.'))) {
            number.chop(1);
        }
    }
    return number + QLatin1Char(' ') + QLatin1String(unit->name);
}

QString summaryText(std::size_t count, std::int64_t totalBytes) {
    if (count == 0) {
        return QStringLiteral("Nothing saved yet");
    }
    return QStringLiteral("%1 saved \u00B7 %2").arg(count).arg(fileSizeText(totalBytes));
}

// The pointer leads into items and lasts only as long as that vector is unchanged; an id that is
// no longer there gives null, like no id.
const Recording* selected(const std::vector<Recording>& items, const std::optional<QUuid>& id) {
    if (!id) {
        return nullptr;
    }
    for (const Recording& recording : items) {
        if (recording.id == *id) {
            return &recording;
        }
    }
    return nullptr;
}

DeleteTexts deleteTexts(bool external) {
    if (external) {
        return {QStringLiteral("Remove this recording from the list?"),
                QStringLiteral("The file stays where it is on this computer."),
                QStringLiteral("Remove")};
    }
    return {QStringLiteral("Move this recording to the Bin?"),
            QStringLiteral("You can restore it from the Bin in your file manager."),
            QStringLiteral("Move to Bin")};
}

// The argument is about the whole library, not the filtered list: it separates having nothing
// saved from a search or filter that hides everything.
EmptyTexts emptyListTexts(bool libraryEmpty) {
    if (libraryEmpty) {
        return {QStringLiteral("No recordings yet"),
                QStringLiteral("While you listen, press Record. Choose \"Each transmission\" to "
                               "get a separate clip for every call.")};
    }
    return {QStringLiteral("Nothing matches"), QStringLiteral("Try another search or filter.")};
}

QString iqNameFilter(const std::vector<QString>& extensions) {
    QStringList patterns;
    for (const QString& extension : extensions) {
        // A pattern is only an extension's letters, digits and dashes, so no text of the list
        // can close the bracket or add a second filter.
        bool plain = !extension.isEmpty();
        for (QChar c : extension) {
            plain = plain && (c.isLetterOrNumber() || c == QLatin1Char('-'));
        }
        // One other character drops the whole extension: "sigmf-meta" gives "*.sigmf-meta", while
        // "tar.gz" is left out for its point.
        if (plain) {
            patterns.append(QStringLiteral("*.") + extension);
        }
    }
    // Qt reads the patterns from the brackets that end the text, so the pair around .sigmf-meta
    // stays part of the description. The patterns must therefore come last.
    return QStringLiteral(
               "SigMF (.sigmf-meta), or a two-channel IQ WAV from SDR#, SDR++ or SDRuno. (")
           + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

}  // namespace LibraryRules
