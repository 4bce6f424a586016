// SPDX-License-Identifier: MIT
// Store problems in the alert banner: they wait behind channel alerts, stay until closed, and one
// store's repeated failures never pile up.
#include "ui/shell/alert_rules.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using Report = StoreProblems::Report;
using Kind = StoreProblems::Kind;
using Store = StoreProblems::Store;
using Records = StoreProblems::Records;

// A report as the tables write it.
struct ReportRow {
    Kind kind;
    Store store;
    // Plain C strings let the tables be written as nested braces; report() turns them into
    // QString, reading them as UTF-8.
    const char* path;
    const char* reason;
    // One entry for each sort of record: the sort, how many were kept and how many there were.
    // {Records::recordings, 59, 60} reads "59 of 60 recordings". Rows about a failed save leave it
    // out.
    std::vector<StoreProblems::Kept> kept = {};

    Report report() const {
        return Report{kind, store, QString::fromUtf8(path), QString::fromUtf8(reason), kept};
    }
};

QString shownPath(const AlertTimeline& timeline) {
    const Report* shown = timeline.shownProblem();
    return shown ? shown->path + QLatin1Char(' ') + shown->reason : QStringLiteral("<none>");
}

}  // namespace

// The problems are held newest first. After the three posts there are two: the quota report, which
// took the place of the full disk one, and behind it the damaged settings file.
TEST(AlertTimeline, StoreProblemsWaitBehindAlertsAndStayUntilClosed) {
    const Report full{Kind::saveFailed, Store::bookmarks, QStringLiteral("/d/bookmarks.json"),
                      QStringLiteral("No space left on device")};
    const Report quota{Kind::saveFailed, Store::bookmarks, QStringLiteral("/d/bookmarks.json"),
                       QStringLiteral("Disk quota exceeded")};
    const Report damaged{
        Kind::setAside, Store::settings, QStringLiteral("/d/settings.json.damaged"), {}};
    ChannelActivity alert;
    // An alert is known by its frequency, which expire() takes to say whose time is up.
    alert.frequency = 145.5e6;

    AlertTimeline timeline;
    timeline.post(full);
    timeline.post(damaged);
    timeline.post(quota);  // the same store failing again: one notice, the newest reason
    EXPECT_EQ(shownPath(timeline), QStringLiteral("/d/bookmarks.json Disk quota exceeded"));

    timeline.take(alert);
    // A channel alert covers the problems without removing them, so no problem counts as shown
    // while it is up.
    EXPECT_EQ(timeline.shownProblem(), nullptr);
    // The test ends the alert's time itself and does not wait for a timer.
    timeline.expire(alert.frequency);  // its eight seconds end; the problem is back
    EXPECT_EQ(shownPath(timeline), QStringLiteral("/d/bookmarks.json Disk quota exceeded"));

    timeline.take(alert);
    timeline.dismiss();  // closes the alert, not the problem behind it
    EXPECT_EQ(shownPath(timeline), QStringLiteral("/d/bookmarks.json Disk quota exceeded"));
    // With no alert in front, the same call now closes the problem on show, and the next one comes
    // up.
    timeline.dismiss();
    EXPECT_EQ(shownPath(timeline), QStringLiteral("/d/settings.json.damaged "));

    // A save that succeeded takes back only that store's failure, never a damaged file's notice.
    timeline.post(full);
    timeline.withdraw(Store::settings);
    timeline.withdraw(Store::bookmarks);
    EXPECT_EQ(shownPath(timeline), QStringLiteral("/d/settings.json.damaged "));
    timeline.dismiss();
    EXPECT_EQ(shownPath(timeline), QStringLiteral("<none>"));
}

// A newer report about the same thing takes the older one's place, and comes first as the newest:
// a later recording that stopped on the same full disk says what is true now (an earlier "Nothing
// was recorded" must not hide a recording that was kept). Different things each keep their own.
TEST(AlertTimeline, ANewerReportAboutTheSameThingReplacesTheOlder) {
    struct Row {
        const char* name;
        ReportRow first;
        ReportRow later;
        // Whether the later report takes the first one's place. In the rows where it does, kind,
        // store and path are equal and only the reason differs. A different path alone is enough
        // to keep both.
        bool replaces;
    };
    const Row rows[] = {
        {"recordings, same folder",
         {Kind::saveFailed, Store::recordings, "/m", "Nothing was recorded."},
         {Kind::saveFailed, Store::recordings, "/m", "What was recorded is in Recordings."},
         true },
        {"recordings, another folder",
         {Kind::saveFailed, Store::recordings, "/m", "Nothing was recorded."},
         {Kind::saveFailed, Store::recordings, "/usb", "Nothing was recorded."},
         false},
        {"metadata of two recordings",
         {Kind::saveFailed, Store::recordingMetadata, "/m/a.sigmf-meta", "Full"},
         {Kind::saveFailed, Store::recordingMetadata, "/m/b.sigmf-meta", "Full"},
         false},
        {"the same store failing again",
         {Kind::saveFailed, Store::library, "/h/library.json", "No space left on device"},
         {Kind::saveFailed, Store::library, "/h/library.json", "Disk quota exceeded"},
         true },
        {"damaged, then a failed save of the same store",
         {Kind::setAside, Store::bookmarks, "/h/bookmarks.json.damaged", ""},
         {Kind::saveFailed, Store::bookmarks, "/h/bookmarks.json", "Full"},
         false},
        {"two stores",
         {Kind::saveFailed, Store::bookmarks, "/h/bookmarks.json", "Full"},
         {Kind::saveFailed, Store::stations, "/h/stations.json", "Full"},
         false},
    };
    // An unrelated report posted between the two. If a replacement kept the old one's place in the
    // order, this one would be in front at the end; the check that the later report is shown rules
    // that out.
    const Report other{
        Kind::setAside, Store::settings, QStringLiteral("/h/settings.json.damaged"), {}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AlertTimeline timeline;
        const Report first = row.first.report();
        const Report later = row.later.report();
        timeline.post(first);
        timeline.post(other);
        timeline.post(later);
        EXPECT_EQ(*timeline.shownProblem(), later);
        // Whatever waits behind what is shown is counted on screen.
        EXPECT_EQ(timeline.waiting(), row.replaces ? 1 : 2);
        timeline.dismiss();
        EXPECT_EQ(*timeline.shownProblem(), other);
        timeline.dismiss();
        // Two reports are closed by now. If the first was replaced nothing is left and
        // shownProblem() is null, so an empty Report takes its place in the comparison; otherwise
        // the first report must come up unchanged.
        EXPECT_EQ(timeline.shownProblem() ? *timeline.shownProblem() : Report{},
                  row.replaces ? Report{} : first);
    }
}

// The newest report is the one on display, the others wait behind it newest first, and the count
// beside it says how many: a recording that stops on a full disk is not hidden behind the damaged
// file reported when the program started.
TEST(AlertTimeline, TheNewestReportIsShownFirst) {
    const ReportRow damaged{Kind::setAside, Store::bookmarks, "/h/bookmarks.json.damaged", ""};
    const ReportRow stopped{Kind::saveFailed, Store::recordings, "/m", "Nothing was recorded."};
    const ReportRow library{Kind::saveFailed, Store::library, "/h/library.json", "Full"};
    // The same kind, store and path as the report above, with only the reason changed, so it
    // replaces that one.
    const ReportRow libraryAgain{Kind::saveFailed, Store::library, "/h/library.json", "Quota"};
    struct Row {
        const char* name;
        std::vector<ReportRow> posted;  // oldest first
        // Can be shorter than what was posted. In the last row four reports go in: library,
        // damaged, stopped, then library again. The fourth removes the first and goes to the
        // front, which leaves three to show.
        std::vector<ReportRow> shown;   // on display, closing each in turn
    };
    const Row rows[] = {
        {"one",                  {damaged},                   {damaged}                  },
        {"a damaged file first", {damaged, stopped},          {stopped, damaged}         },
        {"three",                {damaged, library, stopped}, {stopped, library, damaged}},
        {"a repeat moves ahead",
         {library, damaged, stopped, libraryAgain},
         {libraryAgain, stopped, damaged}                                                },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AlertTimeline timeline;
        for (const ReportRow& report : row.posted) {
            timeline.post(report.report());
        }
        for (std::size_t i = 0; i < row.shown.size(); ++i) {
            // Stops the test here if too few reports are left, since the next line reads through
            // the pointer.
            ASSERT_NE(timeline.shownProblem(), nullptr);
            EXPECT_EQ(*timeline.shownProblem(), row.shown[i].report());
            // With three reports the count goes 2, 1, 0 as each is closed. The size is unsigned,
            // but i stays below it, so the subtraction cannot wrap.
            EXPECT_EQ(timeline.waiting(), static_cast<int>(row.shown.size() - i - 1));
            timeline.dismiss();
        }
        // Nothing may be left over: a report that should have been replaced would still be here.
        EXPECT_EQ(timeline.shownProblem(), nullptr);
    }
}

// The count beside what is shown: problems behind a shown problem, all of them behind a channel
// alert.
TEST(AlertTimeline, WaitingCountsWhatIsNotShown) {
    AlertTimeline timeline;
    // Follows one timeline through 0, 0, 1, 2 and back to 1, so each check depends on the calls
    // before it.
    EXPECT_EQ(timeline.waiting(), 0);
    // Zero gives no text at all, so nothing is written beside a single notice.
    EXPECT_EQ(AlertText::waitingText(timeline.waiting()), QString());
    timeline.post(Report{Kind::saveFailed, Store::bookmarks, QStringLiteral("/b"), {}});
    // The only problem is itself on show, so none is waiting.
    EXPECT_EQ(timeline.waiting(), 0);
    ChannelActivity alert;
    alert.frequency = 145.5e6;
    timeline.take(alert);
    // The alert took its place on show, so the same problem now counts. The alert itself does not.
    EXPECT_EQ(timeline.waiting(), 1);
    EXPECT_EQ(AlertText::waitingText(timeline.waiting()), QStringLiteral("1 more report waiting"));
    timeline.post(Report{Kind::setAside, Store::settings, QStringLiteral("/s"), {}});
    // Both problems are behind the alert, and the wording changes from "report" to "reports".
    EXPECT_EQ(AlertText::waitingText(timeline.waiting()), QStringLiteral("2 more reports waiting"));
    // Closes the alert. The settings problem, being the newest, comes on show and the bookmarks
    // one still waits.
    timeline.dismiss();
    EXPECT_EQ(timeline.waiting(), 1);
}

// The detail for a damaged file depends on its counts. With none given it only says where the file
// is kept. When something was lost, just the sorts with losses are listed: 8 of 8 channels is left
// out beside 18,425 of 18,426 transmissions. With no losses it says everything was kept, and with
// a total of 0 that nothing could be read.
TEST(AlertText, StoreProblems) {
    struct Row {
        ReportRow report;
        const char* headline;
        // The total decides between singular and plural: "0 of 1 bookmark", but "1 of 2 stations".
        // The reason is fitted into the sentence: "no space left on device" gets a capital, "File
        // too large." does not get a second full stop, and an empty reason becomes "Couldn't
        // write" with the path. A stopped recording shows its reason as it is.
        const char* detail;
    };
    // clang-format 14 crashes aligning this table's long cells.
    // clang-format off
    const Row rows[] = {
        {{Kind::setAside, Store::bookmarks, "/h/bookmarks.json.damaged-2", ""},
         "Your bookmarks file was damaged",
         "Sondrelix kept the damaged file as /h/bookmarks.json.damaged-2."},
        {{Kind::saveFailed, Store::stations, "/h/stations.json", "no space left on device"},
         "Couldn't save your paired stations",
         "No space left on device: /h/stations.json. Sondrelix keeps your changes and saves them "
         "again shortly."},
        {{Kind::saveFailed, Store::recordingMetadata, "/m/a.sigmf-meta", "File too large."},
         "Couldn't save a band recording's metadata",
         "File too large. The samples are kept; /m/a.sigmf-meta is missing."},
        {{Kind::saveFailed, Store::library, "/h/library.json", "No space left on device"},
         "Couldn't save your recordings library",
         "No space left on device: /h/library.json. Sondrelix keeps your changes and saves them "
         "again shortly."},
        {{Kind::saveFailed, Store::preferences, "/c/preferences.json", ""},
         "Couldn't save your preferences",
         "Couldn't write /c/preferences.json. Sondrelix keeps your changes and saves them again "
         "shortly."},
        {{Kind::setAside, Store::activity, "/h/activity.json.damaged", ""},
         "Your activity log file was damaged",
         "Sondrelix kept the damaged file as /h/activity.json.damaged."},
        {{Kind::setAside, Store::library, "/h/library.json.damaged", "",
          {{Records::recordings, 59, 60}}},
         "Your recordings library file was damaged",
         "Sondrelix kept 59 of 60 recordings; the damaged file is kept as /h/library.json.damaged."},
        {{Kind::setAside, Store::bookmarks, "/h/bookmarks.json.damaged", "",
          {{Records::bookmarks, 0, 1}}},
         "Your bookmarks file was damaged",
         "Sondrelix kept 0 of 1 bookmark; the damaged file is kept as /h/bookmarks.json.damaged."},
        {{Kind::setAside, Store::activity, "/h/activity.json.damaged-2", "",
          {{Records::channels, 8, 8}, {Records::transmissions, 18'425, 18'426},
           {Records::bands, 5, 5}, {Records::transmitters, 11, 12}}},
         "Your activity log file was damaged",
         "Sondrelix kept 18,425 of 18,426 transmissions and 11 of 12 transmitters; the damaged "
         "file is kept as /h/activity.json.damaged-2."},
        {{Kind::setAside, Store::activity, "/h/activity.json.damaged", "",
          {{Records::channels, 7, 8}, {Records::transmissions, 15'245, 18'426},
           {Records::stations, 1, 2}}},
         "Your activity log file was damaged",
         "Sondrelix kept 7 of 8 channels, 15,245 of 18,426 transmissions and 1 of 2 stations; the "
         "damaged file is kept as /h/activity.json.damaged."},
        {{Kind::setAside, Store::activity, "/h/activity.json.damaged", "",
          {{Records::channels, 8, 8}, {Records::bands, 5, 5}}},
         "Your activity log file was damaged",
         "Sondrelix kept everything in it; the damaged file is kept as /h/activity.json.damaged."},
        {{Kind::setAside, Store::activity, "/h/activity.json.damaged", "",
          {{Records::channels, 0, 0}}},
         "Your activity log file was damaged",
         "Nothing in it could be read; the damaged file is kept as /h/activity.json.damaged."},
        {{Kind::unreadable, Store::settings, "/h/settings.json.damaged", "Permission denied"},
         "Couldn't read your radio settings file",
         "Permission denied. Sondrelix kept it as /h/settings.json.damaged and starts a new one."},
        {{Kind::saveFailed, Store::recordings, "/m",
          "The disk holding /m is full. Nothing was recorded."},
         "Recording stopped",
         "The disk holding /m is full. Nothing was recorded."},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Several rows share a headline, so when one of those fails, the expected detail in the
        // message is what tells which row it was.
        SCOPED_TRACE(row.headline);
        const Report report = row.report.report();
        EXPECT_EQ(AlertText::problemHeadline(report), QString::fromUtf8(row.headline));
        EXPECT_EQ(AlertText::problemDetail(report), QString::fromUtf8(row.detail));
    }
}
