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
        Report report;
        const char* headline;
        const char* detail;
    };
    const Row rows[] = {
        {{Kind::setAside, Store::bookmarks, QStringLiteral("/h/bookmarks.json.damaged-2"), {}},
         "Your bookmarks file was damaged",           "Sondrelix kept the damaged file as /h/bookmarks.json.damaged-2."         },
        {{Kind::saveFailed, Store::stations, QStringLiteral("/h/stations.json"),
          QStringLiteral("no space left on device")},
         "Couldn't save your paired stations",        "No space left on device. Sondrelix will try again with your next change."},
        {{Kind::saveFailed, Store::recordingMetadata, QStringLiteral("/m/a.sigmf-meta"),
          QStringLiteral("File too large.")},
         "Couldn't save a band recording's metadata", "File too large. The samples are kept; /m/a.sigmf-meta is missing."       },
        {{Kind::saveFailed, Store::recordings, QStringLiteral("/m"),
          QStringLiteral("The disk holding /m is full. Nothing was recorded.")},
         "Recording stopped",                         "The disk holding /m is full. Nothing was recorded."                      },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.headline);
        EXPECT_EQ(AlertText::problemHeadline(row.report), QString::fromUtf8(row.headline));
        EXPECT_EQ(AlertText::problemDetail(row.report), QString::fromUtf8(row.detail));
    }
}
