// SPDX-License-Identifier: MIT
#include "core/share/share_status.h"

#include "core/common/formatters.h"
#include "core/common/number_text.h"

// The values follow the order in which ShareState declares its fields, so a field added or moved
// there must be added or moved here too. Copying them out lets shareStatus work without the
// settings object.
ShareState ShareState::of(const SpectrumShareSettings& share) {
    return ShareState{
        share.enabled(),   share.gridValid(), share.sharedGrid(), share.endpoint().has_value(),
        share.uploading(), share.lastError(), share.lastUpload()};
}

// The order of the tests is part of the result: each text assumes that the earlier conditions have
// been ruled out.
ShareStatus shareStatus(const ShareState& share, const QDateTime& now) {
    using Tone = ShareStatus::Tone;
    // An error recorded earlier stays amber until an upload succeeds, even while off.
    const auto tone = [&](Tone otherwise) { return share.lastError ? Tone::attention : otherwise; };
    if (!share.enabled) {
        return {share.gridValid ? QStringLiteral("Off. Nothing leaves this computer.")
                                : QStringLiteral("Enter your grid square to turn this on."),
                tone(Tone::off)};
    }
    if (!share.gridValid) {
        return {QStringLiteral("Paused: the grid square isn't valid, so nothing is sent."),
                Tone::attention};
    }
    // Tested before the error, so without a server an older error shows only as the amber tone,
    // not as its text.
    if (!share.hasEndpoint) {
        return {QStringLiteral(
                    "On. No map server is set, so nothing is sent. You can export a summary."),
                tone(Tone::on)};
    }
    // A retry after a failure reads "Sending…" but keeps the amber tone for as long as the old
    // error is recorded.
    if (share.uploading) {
        return {QStringLiteral("Sending…"), tone(Tone::on)};
    }
    // Past this point no error is recorded, which is why the remaining lines use the "on" tone
    // directly.
    if (const auto error = share.lastError) {
        return {*error, Tone::attention};
    }
    // Goes ahead of the upload age, so with a 4-character square the line doesn't tell when the
    // last summary was sent.
    if (share.sharedGrid.size() == 4) {
        return {QStringLiteral("On, with only a 4-character square (about 100 km). Add two more "
                               "characters so the map can place it to about 5 km."),
                Tone::on};
    }
    const auto last = share.lastUpload;
    if (!last) {
        return {QStringLiteral("On. The first summary goes out shortly."), Tone::on};
    }
    return {QStringLiteral("On. Last sent ") + relativeTime(last->toLocalTime(), now)
                + QStringLiteral("; sent weekly."),
            Tone::on};
}

// The switch has no default, so compilers that check enum switches can point out a Check value
// added without a text. A value outside the enum gives the same empty text as a started upload.
QString sendNowText(SpectrumShareSettings::Check check) {
    using Check = SpectrumShareSettings::Check;
    switch (check) {
        case Check::started:
            return {};
        case Check::off:
            return QStringLiteral("Nothing was sent: sharing is off.");
        case Check::gridInvalid:
            return QStringLiteral("Nothing was sent: the grid square isn't valid.");
        case Check::noEndpoint:
            return QStringLiteral("Nothing was sent: no map server is set.");
        case Check::busy:
            return QStringLiteral("A summary is already on its way.");
        case Check::notDue:
            return QStringLiteral("Nothing was sent: a summary went out less than a week ago.");
        case Check::nothingToSend:
            return QStringLiteral(
                "Nothing was sent: the summary is empty. Scan for a while, or "
                "include more bands, and try again.");
    }
    return {};
}

// The unrounded hours choose the number of decimals: 34,200 s is 9.5 and keeps one, 43,200 s is 12
// and keeps none.
QString hoursScannedText(std::int64_t scannedSeconds) {
    const double hours = static_cast<double>(scannedSeconds) / 3600.0;
    return formatFixed(hours, hours < 10 ? 1 : 0);
}

// The blanks are only counted off, not removed from a copy. Since a valid square has 4, 6 or 8
// characters, the limit of 7 means that just the full 8 silences the hint; blank text gives length
// 0 and depends on gridValid to be turned down.
bool showsPrecisionHint(const QString& grid, bool precise, bool gridValid) {
    qsizetype begin = 0;
    qsizetype end = grid.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(grid.at(begin))) {
        ++begin;
    }
    while (end > begin && blank(grid.at(end - 1))) {
        --end;
    }
    return precise && gridValid && end - begin <= 7;
}

// The distances match the size of an 8-character and a 6-character square.
QString neverSharedLocationText(bool precise) {
    return precise ? QStringLiteral("Your location beyond about 1 km")
                   : QStringLiteral("Your location beyond about 5 km");
}
