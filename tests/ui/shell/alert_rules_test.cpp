// SPDX-License-Identifier: MIT
// Store problems in the alert banner: they wait behind channel alerts, stay until closed, and one
// store's repeated failures never pile up.
#include "ui/shell/alert_rules.h"

#include <gtest/gtest.h>

namespace {

using Report = StoreProblems::Report;
using Kind = StoreProblems::Kind;
using Store = StoreProblems::Store;

QString shownPath(const AlertTimeline& timeline) {
    const Report* shown = timeline.shownProblem();
    return shown ? shown->path + QLatin1Char(' ') + shown->reason : QStringLiteral("<none>");
}

}  // namespace

TEST(AlertTimeline, StoreProblemsWaitBehindAlertsAndStayUntilClosed) {
    const Report full{Kind::saveFailed, Store::bookmarks, QStringLiteral("/d/bookmarks.json"),
                      QStringLiteral("No space left on device")};
    const Report quota{Kind::saveFailed, Store::bookmarks, QStringLiteral("/d/bookmarks.json"),
                       QStringLiteral("Disk quota exceeded")};
    const Report damaged{
        Kind::setAside, Store::settings, QStringLiteral("/d/settings.json.damaged"), {}};
    ChannelActivity alert;
    alert.frequency = 145.5e6;

    AlertTimeline timeline;
    timeline.post(full);
    timeline.post(damaged);
    timeline.post(quota);  // the same store failing again: one notice, the newest reason
    EXPECT_EQ(shownPath(timeline), QStringLiteral("/d/bookmarks.json Disk quota exceeded"));

    timeline.take(alert);
    EXPECT_EQ(timeline.shownProblem(), nullptr);
    timeline.expire(alert.frequency);  // its eight seconds end; the problem is back
    EXPECT_EQ(shownPath(timeline), QStringLiteral("/d/bookmarks.json Disk quota exceeded"));

    timeline.take(alert);
    timeline.dismiss();  // closes the alert, not the problem behind it
    EXPECT_EQ(shownPath(timeline), QStringLiteral("/d/bookmarks.json Disk quota exceeded"));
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

// Two recordings that stopped (audio and band on the same full disk) are two notices: the second
// must not hide what the first one kept.
TEST(AlertTimeline, EveryStoppedRecordingIsSaid) {
    const Report audio{Kind::saveFailed, Store::recordings, QStringLiteral("/m"),
                       QStringLiteral("Kept.")};
    const Report band{Kind::saveFailed, Store::recordings, QStringLiteral("/m"),
                      QStringLiteral("Nothing.")};
    AlertTimeline timeline;
    timeline.post(audio);
    timeline.post(band);
    EXPECT_EQ(shownPath(timeline), QStringLiteral("/m Kept."));
    timeline.dismiss();
    EXPECT_EQ(shownPath(timeline), QStringLiteral("/m Nothing."));
}

TEST(AlertText, StoreProblems) {
    struct Row {
        Kind kind;
        Store store;
        const char* path;
        const char* reason;
        const char* headline;
        const char* detail;
    };
    const Row rows[] = {
        {Kind::setAside,   Store::bookmarks,         "/h/bookmarks.json.damaged-2",                  "",
         "Your bookmarks file was damaged",                                                                                                          "Sondrelix kept the damaged file as /h/bookmarks.json.damaged-2."                       },
        {Kind::saveFailed, Store::stations,          "/h/stations.json",                             "no space left on device",
         "Couldn't save your paired stations",                                                                                                       "No space left on device. Sondrelix will try again with your next change."              },
        {Kind::saveFailed, Store::recordingMetadata, "/m/a.sigmf-meta",                              "File too large.",
         "Couldn't save a band recording's metadata",                                                                                                "File too large. The samples are kept; /m/a.sigmf-meta is missing."                     },
        {Kind::saveFailed, Store::library,           "/h/library.json",                              "No space left on device",
         "Couldn't save your recordings library",                                                                                                    "No space left on device. Sondrelix will try again with your next change."              },
        {Kind::setAside,   Store::activity,          "/h/activity.json.unreadable-20260302T100000Z", "",
         "Your activity log file was damaged",                                                                                                       "Sondrelix kept the damaged file as /h/activity.json.unreadable-20260302T100000Z."      },
        {Kind::unreadable, Store::settings,          "/h/settings.json.damaged",                     "Permission denied",
         "Couldn't read your radio settings file",                                                                                                   "Permission denied. Sondrelix kept it as /h/settings.json.damaged and starts a new one."},
        {Kind::saveFailed, Store::recordings,        "/m",
         "The disk holding /m is full. Nothing was recorded.",                                                                  "Recording stopped",
         "The disk holding /m is full. Nothing was recorded."                                                                                                                                                                                },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.headline);
        const Report report{row.kind, row.store, QString::fromUtf8(row.path),
                            QString::fromUtf8(row.reason)};
        EXPECT_EQ(AlertText::problemHeadline(report), QString::fromUtf8(row.headline));
        EXPECT_EQ(AlertText::problemDetail(report), QString::fromUtf8(row.detail));
    }
}
