// SPDX-License-Identifier: MIT
#include "core/share/spectrum_share_settings.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "core/common/atomic_file.h"
#include "core/platform/preference_store.h"
#include "core/share/share_status.h"
#include "core/share/summary_files.h"
#include "scoped_env.h"
#include "share_fixtures.h"

namespace {

// Exercises sharing without a network: the settings kept in preferences, the functions that turn
// state into screen text, and the summary export to files. Each fixture test works in its own
// temporary directory, where values go in through the settings object, through the store under it
// or as raw JSON. They come back through getters, through a second store on the same path or from
// the file itself, which separates what is remembered from what is really saved. The tests outside
// the fixture are mostly tables of inputs with the exact expected text, and the last one makes
// file writes fail on purpose.
class ShareSettings : public ::testing::Test {
protected:
    ShareSettings() { sharetest::app(); }
    QString prefsPath() const { return QString::fromStdString(m_dir.file("preferences.json")); }
    // Bypasses the store, so call it before opening a PreferenceStore on the same path. A failed
    // open ends only this helper, not the calling test. The bytes are flushed when f is destroyed
    // on return.
    void writeRaw(const char* json) {
        QFile f(prefsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }
    // A file that is missing or can't be read counts as an empty object, so the test fails on a
    // comparison. Malformed JSON throws from parse instead.
    nlohmann::json onDisk() const {
        return nlohmann::json::parse(readWholeFile(prefsPath()).value_or("{}").toStdString());
    }

    testsupport::TempDir m_dir;
};

// The inner block plays the first run of the program. Both objects are destroyed at its end, so a
// choice held only in memory would be lost before the second pair is built.
TEST_F(ShareSettings, ChoicesSurviveARestart) {
    QString contributor;
    {
        PreferenceStore store(prefsPath());
        SpectrumShareSettings share(store);
        // Nothing sets this number explicitly. Reading it must be enough to have it saved, or the
        // second run would make up another one.
        contributor = share.contributor();
        share.setEnabled(true);
        share.setGrid(QStringLiteral("jf96fc"));
        share.setPrecise(true);
        share.setAntenna(QStringLiteral("dipole on the roof"));
        share.setExcludedBands({QStringLiteral("air"), QStringLiteral("pmr")});
    }
    PreferenceStore store(prefsPath());
    SpectrumShareSettings share(store);
    EXPECT_TRUE(share.enabled());
    EXPECT_EQ(share.grid(), QStringLiteral("jf96fc"));  // stored as typed
    EXPECT_TRUE(share.precise());
    EXPECT_EQ(share.antenna(), QStringLiteral("dipole on the roof"));
    EXPECT_EQ(share.excludedBands(),
              (std::set<QString>{QStringLiteral("air"), QStringLiteral("pmr")}));
    EXPECT_EQ(share.contributor(), contributor);
}

// No value is coerced: 1 is not true, 96 does not become "96", and a lone string is not a list of
// one band. The contributor has the right type but the wrong form, which is a separate case.
TEST_F(ShareSettings, WronglyTypedValuesReadAsMissing) {
    writeRaw(R"({"share.enabled": "yes", "share.grid": 96, "share.precise": 1,
                 "share.antenna": false, "share.excluded": "air",
                 "share.lastUpload": "last week", "share.contributor": "not-a-uuid,x",
                 "share.endpoint": 5})");
    PreferenceStore store(prefsPath());
    SpectrumShareSettings share(store);
    EXPECT_FALSE(share.enabled());
    EXPECT_TRUE(share.grid().isEmpty());
    EXPECT_FALSE(share.precise());
    EXPECT_TRUE(share.antenna().isEmpty());
    EXPECT_TRUE(share.excludedBands().empty());
    EXPECT_FALSE(share.lastUpload().has_value());
    EXPECT_FALSE(share.endpoint().has_value());
    // A contributor number that is not one is replaced and stored; nothing else is written.
    EXPECT_EQ(share.contributor().size(), 36);
    // A UUID without braces is 36 characters, 32 hex digits and 4 hyphens, and it has to be in
    // lower case.
    EXPECT_EQ(share.contributor(), share.contributor().toLower());
    const auto disk = onDisk();
    EXPECT_EQ(disk["share.contributor"], share.contributor().toStdString());
    // Reading a bad value as missing must not overwrite it. The text "yes" stays on disk although
    // enabled() returned false.
    EXPECT_EQ(disk["share.enabled"], "yes");
    EXPECT_EQ(disk["share.excluded"], "air");
}

TEST_F(ShareSettings, ContributorNumbers) {
    PreferenceStore store(prefsPath());
    SpectrumShareSettings share(store);
    const QString first = share.contributor();
    // Text that QUuid can't parse becomes the null UUID, which prints as zeros and would not
    // match. Equality therefore shows the number is already in the form QUuid writes.
    EXPECT_TRUE(QUuid::fromString(first).toString(QUuid::WithoutBraces) == first);
    share.resetContributor();
    const QString second = share.contributor();
    share.resetContributor();
    EXPECT_NE(first, second);
    EXPECT_NE(second, share.contributor());
    // The store is still open here, so a reset has to reach the file at once and not wait for
    // destruction.
    EXPECT_EQ(onDisk()["share.contributor"], share.contributor().toStdString());
}

// Precise sharing allows eight characters, otherwise the square is cut to six: "jf96fc12" gives
// "JF96fc12" or "JF96fc". Shorter valid squares are never padded, and letter case is normalised on
// the way out. The trailing newline makes a square invalid; it is not trimmed away.
TEST_F(ShareSettings, SharedGridTable) {
    struct Row {
        const char* grid;
        bool precise;
        const char* shared;
    };
    const Row rows[] = {
        {"XX",       false, ""        },
        {"",         true,  ""        },
        {"jf96fc12", true,  "JF96fc12"},
        {"jf96fc12", false, "JF96fc"  },
        {"JF96",     true,  "JF96"    },
        {"JF96",     false, "JF96"    },
        {"JF96fc",   true,  "JF96fc"  },
        {"JF96fc\n", false, ""        },
    };
    PreferenceStore store(prefsPath());
    SpectrumShareSettings share(store);
    // One settings object serves all rows, so each row sets both the square and the precision and
    // inherits nothing from the row before.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.grid);
        share.setGrid(QString::fromLatin1(row.grid));
        share.setPrecise(row.precise);
        EXPECT_EQ(share.sharedGrid().toStdString(), row.shared);
        // An empty expected square doubles as "not valid", so gridValid() and sharedGrid() must
        // agree on every row.
        EXPECT_EQ(share.gridValid(), *row.shared != '\0');
    }
}

TEST_F(ShareSettings, EndpointTable) {
    struct Row {
        const char* stored;    // nullptr: no preference
        const char* endpoint;  // nullptr: none
    };
    const Row rows[] = {
        {nullptr,                                                   nullptr},
        {"",                                                        nullptr},
        {"not a url",                                               nullptr},
        {"ftp://example.org/sondrelix/atlas/contribute.php",        nullptr},
        {"https:///sondrelix/atlas/contribute.php",                 nullptr},
        {"file:///etc/passwd",                                      nullptr},
        {"https://maps.example.org/sondrelix/atlas/contribute.php",
         "https://maps.example.org/sondrelix/atlas/contribute.php"         },
        {" http://127.0.0.1:8080/sondrelix/atlas/contribute.php ",
         "http://127.0.0.1:8080/sondrelix/atlas/contribute.php"            },
    };
    PreferenceStore store(prefsPath());
    SpectrumShareSettings share(store);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored ? row.stored : "(none)");
        // A null row removes the key, because storing "" is a different case with its own row. The
        // removal also clears what an earlier row stored.
        if (row.stored) {
            store.setString(SpectrumShareSettings::kEndpointKey, QString::fromLatin1(row.stored));
        } else {
            store.remove(SpectrumShareSettings::kEndpointKey);
        }
        const auto url = share.endpoint();  // read again on every use
        if (row.endpoint) {
            // Stops the test here if there is no address, since the next line dereferences the
            // optional.
            ASSERT_TRUE(url.has_value());
            EXPECT_EQ(url->toString().toStdString(), row.endpoint);
        } else {
            EXPECT_FALSE(url.has_value());
        }
    }
}

TEST(ShareStatusText, Rules) {
    // A fixed clock keeps the relative times stable: the last row's upload was at 07:00, hence "3
    // h ago".
    const QDateTime now =
        QDateTime::fromString(QStringLiteral("2026-03-02T10:00:00Z"), Qt::ISODate);
    using Tone = ShareStatus::Tone;
    struct Row {
        const char* name;
        // Filled by position: enabled, square valid, shared square, map server set, uploading,
        // last error, last upload.
        ShareState state;
        const char* text;
        Tone tone;
    };
    const QString failed = SpectrumShareSettings::kUploadFailed;
    const QString six = QStringLiteral("JF96fc");
    // Several rows meet more than one condition and so fix which message wins. The row without a
    // map server is also uploading and has an error, yet the missing server is reported. An error
    // wins over yesterday's successful upload, and a 4-character square wins over "never sent".
    // When sharing is off, an old error changes the tone but not the text.
    const Row rows[] = {
        {"off with a valid square",
         {false, true, six, true, false, {}, {}},
         "Off. Nothing leaves this computer.",                                                           Tone::off      },
        {"off without a square",
         {false, false, {}, true, false, {}, {}},
         "Enter your grid square to turn this on.",                                                      Tone::off      },
        {"off after an error stays amber",
         {false, true, six, true, false, failed, {}},
         "Off. Nothing leaves this computer.",                                                           Tone::attention},
        {"on with an invalid square never says On",
         {true, false, {}, true, false, {}, {}},
         "Paused: the grid square isn't valid, so nothing is sent.",                                     Tone::attention},
        {"no map server",
         {true, true, six, false, true, failed, {}},
         "On. No map server is set, so nothing is sent. You can export a summary.",                      Tone::attention},
        {"sending",                                 {true, true, six, true, true, {}, {}}, "Sending…", Tone::on       },
        {"last error",
         {true, true, six, true, false, failed, now.addDays(-1)},
         "Couldn't reach the map server. Sondrelix will try again later.",                               Tone::attention},
        {"four characters",
         {true, true, QStringLiteral("JF96"), true, false, {}, {}},
         "On, with only a 4-character square (about 100 km). Add two more characters so the "
         "map can place it to about 5 km.",                                                              Tone::on       },
        {"never sent",
         {true, true, six, true, false, {}, {}},
         "On. The first summary goes out shortly.",                                                      Tone::on       },
        {"sent",
         {true, true, six, true, false, {}, now.addSecs(-3 * 3600)},
         "On. Last sent 3 h ago; sent weekly.",                                                          Tone::on       },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ShareStatus status = shareStatus(row.state, now);
        EXPECT_EQ(status.text.toStdString(), row.text);
        EXPECT_EQ(status.tone, row.tone);
    }
}

TEST(ShareScreenText, HoursScannedAndPrecision) {
    // Below ten hours one decimal is shown, from ten on none: 44'280 s is 12.3 h and reads "12".
    // The choice is made before rounding, so 35'856 s, which is 9.96 h, reads "10.0" while exactly
    // 36'000 s reads "10".
    const std::pair<std::int64_t, const char*> hours[] = {
        {0,      "0.0" },
        {34'200, "9.5" },
        {44'280, "12"  },
        {35'856, "10.0"},
        {36'000, "10"  }
    };
    for (auto [seconds, text] : hours) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(hoursScannedText(seconds).toStdString(), text);
    }
    struct Row {
        const char* grid;
        bool precise, valid, hint;
    };
    // The hint appears when precise sharing is on, the square is valid and it has fewer than eight
    // characters. " JF96fc\t" is eight characters long only with its white space, so that row
    // fails if the length is taken before trimming.
    const Row rows[] = {
        {"JF96",      true,  true,  true },
        {"JF96fc",    true,  true,  true },
        {" JF96fc\t", true,  true,  true },
        {"JF96fc12",  true,  true,  false},
        {"JF96fc",    false, true,  false},
        {"XX",        true,  false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.grid);
        EXPECT_EQ(showsPrecisionHint(QString::fromLatin1(row.grid), row.precise, row.valid),
                  row.hint);
    }
    EXPECT_EQ(neverSharedLocationText(true), QStringLiteral("Your location beyond about 1 km"));
    EXPECT_EQ(neverSharedLocationText(false), QStringLiteral("Your location beyond about 5 km"));
}

TEST(SummaryExportFiles, NamesAndPaths) {
    SpectrumSummary s;
    s.generated = QStringLiteral("2024-05-14");
    // Without a square the word "summary" takes its place in the name.
    EXPECT_EQ(SummaryFiles::proposedName(s), QStringLiteral("sondrelix-summary-2024-05-14.json"));
    s.grid = QStringLiteral("JF96fc");
    EXPECT_EQ(SummaryFiles::proposedName(s), QStringLiteral("sondrelix-JF96fc-2024-05-14.json"));

    struct Row {
        const char* chosen;
        const char* json;
        const char* csv;
    };
    // Only a .json ending, in either case, is replaced to form the CSV name, and the JSON path
    // keeps the user's spelling. Other endings count as part of the name, so both suffixes are
    // appended to them.
    const Row rows[] = {
        {"/d/a.json",  "/d/a.json",       "/d/a.csv"      },
        {"/d/a.JSON",  "/d/a.JSON",       "/d/a.csv"      },
        {"/d/a",       "/d/a.json",       "/d/a.csv"      },
        {"/d/a.csv",   "/d/a.csv.json",   "/d/a.csv.csv"  }, // the CSV never lands on the JSON
        {"/d/a.b.txt", "/d/a.b.txt.json", "/d/a.b.txt.csv"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.chosen);
        const auto paths = SummaryFiles::pathsFor(QString::fromLatin1(row.chosen));
        EXPECT_EQ(paths.json.toStdString(), row.json);
        EXPECT_EQ(paths.csv.toStdString(), row.csv);
    }
}

TEST(SummaryExportFiles, WritesBothOrSaysWhyNot) {
    testsupport::TempDir dir;
    SpectrumSummary s;
    s.generated = s.period.from = s.period.to = QStringLiteral("2024-05-14");
    const QString chosen = QString::fromStdString(dir.file("export"));

    // The chosen path has no ending, so the files become export.json and export.csv. The message
    // names the file without its directory.
    const auto ok = SummaryFiles::write(s, chosen);
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.message, QStringLiteral("Saved export.json and its CSV."));
    EXPECT_EQ(readWholeFile(chosen + QStringLiteral(".json")), SpectrumExport::json(s));
    EXPECT_EQ(readWholeFile(chosen + QStringLiteral(".csv")), SpectrumExport::csv(s).toUtf8());

    // A failed JSON write tries no CSV and leaves both earlier files as they were.
    const QByteArray earlierJson = *readWholeFile(chosen + QStringLiteral(".json"));
    const QByteArray earlierCsv = *readWholeFile(chosen + QStringLiteral(".csv"));
    // Changes the content, so an overwritten file would differ from the earlier bytes. With the
    // same summary the comparisons below would prove nothing.
    s.grid = QStringLiteral("JF96");
    // Just one write is made to fail. If the CSV were still tried after the JSON, it would succeed
    // and show up as changed bytes.
    AtomicFileTesting::failNextWrites(1);
    const auto failed = SummaryFiles::write(s, chosen);
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.message.startsWith(QStringLiteral("Couldn't save: ")));
    EXPECT_EQ(readWholeFile(chosen + QStringLiteral(".json")), earlierJson);
    EXPECT_EQ(readWholeFile(chosen + QStringLiteral(".csv")), earlierCsv);

    // A CSV that cannot be written leaves the JSON in place and says so.
    const QString blocked = QString::fromStdString(dir.file("blocked.json"));
    // A directory already sitting at the CSV's path makes that write fail, while the JSON next to
    // it can still be written.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.file("blocked.csv"))));
    const auto half = SummaryFiles::write(s, blocked);
    EXPECT_FALSE(half.ok);
    EXPECT_TRUE(half.message.startsWith(QStringLiteral("Couldn't save: ")));
    // The result is not ok although this file holds the new summary: ok means that both files were
    // written.
    EXPECT_EQ(readWholeFile(blocked), SpectrumExport::json(s));
}

}  // namespace
