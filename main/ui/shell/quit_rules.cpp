// SPDX-License-Identifier: MIT
#include "ui/shell/quit_rules.h"

#include <QStringList>

namespace QuitRules {

namespace {

// Builds the dialog text shown when a quit would lose changes. Each report adds a store name to
// the question and a line with its path and reason to the message, so both parts keep the order of
// the reports. The names are joined into one phrase first, while the reasons are trimmed to fit a
// sentence. A store value outside the switch gives an empty name.
QString storeName(StoreProblems::Store store) {
    using Store = StoreProblems::Store;
    switch (store) {
        case Store::settings:
            return QStringLiteral("radio settings");
        case Store::preferences:
            return QStringLiteral("preferences");
        case Store::bookmarks:
            return QStringLiteral("bookmarks");
        case Store::stations:
            return QStringLiteral("paired stations");
        case Store::recordingMetadata:
            return QStringLiteral("band recording's metadata");
        case Store::library:
            return QStringLiteral("recordings library");
        case Store::activity:
            return QStringLiteral("activity log");
        case Store::recordings:
            return QStringLiteral("recordings");
    }
    return QString();
}

// "a", "a and b", "a, b and c".
QString listed(const QStringList& names) {
    // value(0) gives an empty string for an empty list, where last() needs at least one entry.
    if (names.size() <= 1) {
        return names.value(0);
    }
    // With a, b and c, mid(0, 2) takes a and b, which join to "a, b"; " and " and the last name
    // follow.
    return QStringList(names.mid(0, names.size() - 1)).join(QStringLiteral(", "))
           + QStringLiteral(" and ") + names.last();
}

}  // namespace

Confirmation unsavedQuestion(const std::vector<StoreProblems::Report>& unsaved) {
    QStringList names;
    QStringList lines;
    for (const StoreProblems::Report& report : unsaved) {
        names << storeName(report.store);
        QString reason = report.reason.trimmed();
        // The line adds its own full stop, so one that ends the reason is dropped: "Disk full."
        // for /x gives "Couldn't save /x: Disk full." and not two stops.
        if (reason.endsWith(QLatin1Char('.'))) {
            reason.chop(1);
        }
        lines << QStringLiteral("Couldn't save ") + report.path
                     + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason)
                     + QLatin1Char('.');
    }
    Confirmation question;
    question.question =
        QStringLiteral("Quit without saving your ") + listed(names) + QLatin1Char('?');
    question.message = lines.join(QLatin1Char('\n'))
                       + QStringLiteral(
                           "\n\nMake room or fix the problem and try again; if you "
                           "quit now, your latest changes to them are lost.");
    question.action = QStringLiteral("Quit Anyway");
    return question;
}

}  // namespace QuitRules
