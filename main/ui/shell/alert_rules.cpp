// SPDX-License-Identifier: MIT
#include "ui/shell/alert_rules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QLocale>
#include <QStringList>

#include "core/common/formatters.h"
#include "core/radio/presets.h"

// Decides whether a channel alert or a store problem is on display, and supplies its words and
// motion. AlertTimeline keeps one alert and a queue of problems: take and post fill them, expire,
// withdraw and dismiss empty them. An alert covers the queue without changing it, so the front
// problem returns when the alert goes. Nothing here runs a timer or sends a signal; the caller
// schedules expire and reads the state again after each change. The pointer to the shown problem
// leads into the queue and must not be kept across a change. The spring and text functions hold no
// state.
const StoreProblems::Report* AlertTimeline::shownProblem() const {
    return m_shown || m_problems.empty() ? nullptr : &m_problems.front();
}

// The problem on display does not count as waiting. Three problems give 3 behind a channel alert
// and 2 without one; an empty queue gives 0, not -1.
int AlertTimeline::waiting() const {
    const int problems = static_cast<int>(m_problems.size());
    return m_shown ? problems : std::max(0, problems - 1);
}

void AlertTimeline::take(const std::optional<ChannelActivity>& alert) {
    // A new alert replaces the shown one outright; alerts are not queued.
    if (alert) {
        m_shown = alert;
    }
}

// Takes away one thing a call. With an alert and two problems, the first call uncovers the newer
// problem, the second removes it and the third leaves nothing. On an empty timeline it does
// nothing.
void AlertTimeline::dismiss() {
    if (m_shown) {
        m_shown.reset();
    } else if (!m_problems.empty()) {
        m_problems.pop_front();
    }
}

void AlertTimeline::post(const StoreProblems::Report& report) {
    using Store = StoreProblems::Store;
    // Recordings and band recordings' metadata are many files: one report each folder or file.
    const bool byPath =
        report.store == Store::recordings || report.store == Store::recordingMetadata;
    // Searches the whole queue, the problem on display included. Two failed saves of the bookmarks
    // leave one report, while stopped recordings in two folders leave two. The kind has to match
    // too: a failed save does not remove the notice that the same store's file was damaged.
    std::erase_if(m_problems, [&](const StoreProblems::Report& waiting) {
        return waiting.kind == report.kind && waiting.store == report.store
               && (!byPath || waiting.path == report.path);
    });
    // Added after the removal, or the new report would match itself and be erased.
    m_problems.push_front(report);
}

// Only failed saves go. That a file was damaged or unreadable stays true after a later save, so
// those reports wait to be closed.
void AlertTimeline::withdraw(StoreProblems::Store store) {
    std::erase_if(m_problems, [store](const StoreProblems::Report& r) {
        return r.kind == StoreProblems::Kind::saveFailed && r.store == store;
    });
}

void AlertTimeline::expire(double frequencyHz) {
    // Comparing doubles exactly is fine here, as the scheduled value is a copy of the alert's own
    // frequency. If the alert was closed or replaced by another channel's, nothing happens.
    if (m_shown && m_shown->frequency == frequencyHz) {
        m_shown.reset();
    }
}

namespace AlertMotion {

double spring(double seconds) {
    // NaN and times before the start read as the start.
    if (!(seconds > 0)) {
        return 0.0;
    }
    // The formula only approaches 1. At 0.52 s it is still about 0.0009 short, so the end is set
    // exactly and the banner comes to rest in its place.
    if (seconds >= kSettleSeconds) {
        return 1.0;
    }
    // The angular frequency, about 17.95 per second. After 0.1 s the result is about 0.54. The
    // subtracted term falls steadily from 1 towards 0, so the progress never passes 1, and its
    // slope is 0 at the start, which makes the motion begin gently.
    const double omega = 2 * std::numbers::pi / kResponseSeconds;
    return 1.0 - (1.0 + omega * seconds) * std::exp(-omega * seconds);
}

}  // namespace AlertMotion

namespace AlertText {

QString headline(double frequencyHz) {
    return formatMHz(frequencyHz, 4) + QStringLiteral(" is on air");
}

QString bandName(const QString& presetID) {
    const ListenPreset* preset = Presets::byID(presetID);
    // An unknown id gives an empty name, for which the banner hides the band label.
    return preset ? preset->name : QString();
}

QString problemHeadline(const StoreProblems::Report& report) {
    using Store = StoreProblems::Store;
    // No default branches, so that a compiler can warn when a new kind or store has no text yet. A
    // value without a case ends at the empty string below.
    switch (report.kind) {
        case StoreProblems::Kind::saveFailed:
            switch (report.store) {
                case Store::settings:
                    return QStringLiteral("Couldn't save your radio settings");
                case Store::preferences:
                    return QStringLiteral("Couldn't save your preferences");
                case Store::bookmarks:
                    return QStringLiteral("Couldn't save your bookmarks");
                case Store::stations:
                    return QStringLiteral("Couldn't save your paired stations");
                case Store::recordingMetadata:
                    return QStringLiteral("Couldn't save a band recording's metadata");
                case Store::library:
                    return QStringLiteral("Couldn't save your recordings library");
                case Store::activity:
                    return QStringLiteral("Couldn't save your activity log");
                case Store::recordings:
                    // Unlike the other stores, this failure concerns a recording in progress, so
                    // the headline says what happened to it.
                    return QStringLiteral("Recording stopped");
            }
            break;
        case StoreProblems::Kind::setAside:
            switch (report.store) {
                case Store::settings:
                    return QStringLiteral("Your radio settings file was damaged");
                case Store::preferences:
                    return QStringLiteral("Your preferences file was damaged");
                case Store::bookmarks:
                    return QStringLiteral("Your bookmarks file was damaged");
                case Store::stations:
                    return QStringLiteral("Your paired stations file was damaged");
                case Store::recordingMetadata:
                    return QStringLiteral("A band recording's metadata was damaged");
                case Store::library:
                    return QStringLiteral("Your recordings library file was damaged");
                case Store::activity:
                    return QStringLiteral("Your activity log file was damaged");
                case Store::recordings:
                    return QStringLiteral("A recording was damaged");
            }
            break;
        case StoreProblems::Kind::unreadable:
            switch (report.store) {
                case Store::settings:
                    return QStringLiteral("Couldn't read your radio settings file");
                case Store::preferences:
                    return QStringLiteral("Couldn't read your preferences file");
                case Store::bookmarks:
                    return QStringLiteral("Couldn't read your bookmarks file");
                case Store::stations:
                    return QStringLiteral("Couldn't read your paired stations file");
                case Store::recordingMetadata:
                    return QStringLiteral("Couldn't read a band recording's metadata");
                case Store::library:
                    return QStringLiteral("Couldn't read your recordings library file");
                case Store::activity:
                    return QStringLiteral("Couldn't read your activity log file");
                case Store::recordings:
                    return QStringLiteral("Couldn't read a recording");
            }
            break;
    }
    return QString();
}

namespace {

// "18,425": the digits of a count in groups of three, whatever the locale.
QString groupedCount(qsizetype n) {
    // The locale is fixed because the sentences around the number are English; the system's locale
    // might group with points or spaces.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(static_cast<qlonglong>(n));
}

QString recordsNoun(StoreProblems::Records records, qsizetype n) {
    using Records = StoreProblems::Records;
    // The caller passes the total, not the number kept, so the noun agrees with the word before
    // it: "0 of 1 recording", "1 of 60 recordings".
    const bool one = n == 1;
    switch (records) {
        case Records::recordings:
            return one ? QStringLiteral("recording") : QStringLiteral("recordings");
        case Records::bookmarks:
            return one ? QStringLiteral("bookmark") : QStringLiteral("bookmarks");
        case Records::channels:
            return one ? QStringLiteral("channel") : QStringLiteral("channels");
        case Records::transmissions:
            return one ? QStringLiteral("transmission") : QStringLiteral("transmissions");
        case Records::bands:
            return one ? QStringLiteral("band") : QStringLiteral("bands");
        case Records::stations:
            return one ? QStringLiteral("station") : QStringLiteral("stations");
        case Records::transmitters:
            return one ? QStringLiteral("transmitter") : QStringLiteral("transmitters");
    }
    return QString();
}

// What a damaged file still held: "Sondrelix kept 59 of 60 recordings", each kind of record that
// lost some; "Sondrelix kept everything in it" when none did.
QString keptText(const std::vector<StoreProblems::Kept>& kept) {
    QStringList lost;
    bool found = false;
    for (const StoreProblems::Kept& k : kept) {
        // A total above 0 means that records of that kind were recognised in the file, even if
        // none of them could be kept.
        found = found || k.of > 0;
        if (k.kept < k.of) {
            lost.append(groupedCount(k.kept) + QStringLiteral(" of ") + groupedCount(k.of)
                        + QLatin1Char(' ') + recordsNoun(k.records, k.of));
        }
    }
    // Has to be tested before the empty list: with all totals 0 nothing counts as lost, and the
    // text would otherwise claim that everything was kept.
    if (!found) {
        return QStringLiteral("Nothing in it could be read");
    }
    if (lost.isEmpty()) {
        return QStringLiteral("Sondrelix kept everything in it");
    }
    // The last entry is set apart for the "and": three entries become "a, b and c", two become "a
    // and b", and one stands alone.
    QString list = lost.takeLast();
    if (!lost.isEmpty()) {
        list = lost.join(QStringLiteral(", ")) + QStringLiteral(" and ") + list;
    }
    return QStringLiteral("Sondrelix kept ") + list;
}

}  // namespace

// The order of the branches matters. A damaged file is dealt with first, whichever store it
// belongs to; any other report on recordings then returns its reason untouched, before the reason
// is reshaped for the sentences that follow.
QString problemDetail(const StoreProblems::Report& report) {
    if (report.kind == StoreProblems::Kind::setAside) {
        // No counts at all means that nothing is known about the contents, so the text names only
        // the copy and makes no claim about records.
        if (report.kept.empty()) {
            return QStringLiteral("Sondrelix kept the damaged file as ") + report.path
                   + QLatin1Char('.');
        }
        return keptText(report.kept) + QStringLiteral("; the damaged file is kept as ")
               + report.path + QLatin1Char('.');
    }
    if (report.store == StoreProblems::Store::recordings) {
        return report.reason;  // the recorder's own words: why it stopped and what was kept
    }
    // Turns the reason into a sentence with a space after it: "disk full" becomes "Disk full. ".
    // An empty reason stays empty, so it can be put in front of the next sentence either way; the
    // test also guards the access to the first character.
    QString reason = report.reason.trimmed();
    if (!reason.isEmpty()) {
        reason[0] = reason[0].toUpper();
        if (!reason.endsWith(QLatin1Char('.'))) {
            reason += QLatin1Char('.');
        }
        reason += QLatin1Char(' ');
    }
    if (report.kind == StoreProblems::Kind::unreadable) {
        return reason + QStringLiteral("Sondrelix kept it as ") + report.path
               + QStringLiteral(" and starts a new one.");
    }
    if (report.store == StoreProblems::Store::recordingMetadata) {
        return reason + QStringLiteral("The samples are kept; ") + report.path
               + QStringLiteral(" is missing.");
    }
    // Named, so that a person can look at the disk or the folder that refused it.
    if (!reason.isEmpty()) {
        // Takes off exactly the full stop and space added above, to put the path inside the
        // sentence: "Disk full. " becomes "Disk full: /a/b.json. ".
        reason.chop(2);  // ". "
        reason += QStringLiteral(": ") + report.path + QStringLiteral(". ");
    } else {
        reason = QStringLiteral("Couldn't write ") + report.path + QStringLiteral(". ");
    }
    return reason + QStringLiteral("Sondrelix keeps your changes and saves them again shortly.");
}

QString waitingText(int waiting) {
    // Empty text makes the banner hide the label.
    if (waiting <= 0) {
        return QString();
    }
    return waiting == 1 ? QStringLiteral("1 more report waiting")
                        : QStringLiteral("%1 more reports waiting").arg(waiting);
}

}  // namespace AlertText
