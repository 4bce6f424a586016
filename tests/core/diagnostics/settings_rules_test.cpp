// SPDX-License-Identifier: MIT
#include "core/diagnostics/settings_rules.h"

#include <QFile>
#include <gtest/gtest.h>

#include "core/diagnostics/first_run.h"
#include "core/platform/preference_store.h"
#include "scoped_env.h"

namespace {

// Checks how typed ppm correction text turns into a number and back into field text, how the last
// calibration is worded, and when the first-run guide appears. The text rules are called directly
// with plain values. The guide's rule is tried first on three flags alone, then through the
// overload that takes a PreferenceStore and a settings path. Those later tests work on files in a
// temporary folder and control one environment variable, so the user's own setup doesn't decide
// the result.
TEST(SettingsRules, CorrectionTable) {
    struct Row {
        const char* typed;
        std::optional<double> ppm;
        const char* shown;  // the field afterwards; nullptr when the typed text stays
    };
    // A comma or a point works as the decimal mark. Finite values outside ±200 are clamped, so 250
    // becomes 200 and -1000 becomes -200, but 1e400 doesn't fit a double and is refused like
    // "inf", not clamped. Spaces, trailing letters and a second comma refuse the whole text.
    const Row rows[] = {
        {"1,5",   1.5,          "1.50"   },
        {"1.5",   1.5,          "1.50"   },
        {"250",   200,          "200.00" },
        {"-1000", -200,         "-200.00"},
        {"+3",    3,            "3.00"   },
        {"-0.4",  -0.4,         "-0.40"  },
        {"1e2",   100,          "100.00" },
        {"inf",   std::nullopt, nullptr  },
        {"nan",   std::nullopt, nullptr  },
        {"1e400", std::nullopt, nullptr  },
        {"abc",   std::nullopt, nullptr  },
        {"",      std::nullopt, nullptr  },
        {" 1",    std::nullopt, nullptr  },
        {"1 ",    std::nullopt, nullptr  },
        {"1.5x",  std::nullopt, nullptr  },
        {"1,5,0", std::nullopt, nullptr  },
        {"0x10",  std::nullopt, nullptr  },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        const auto ppm = SettingsRules::parseCorrection(QString::fromLatin1(row.typed));
        EXPECT_EQ(ppm, row.ppm);
        // A mismatch is already reported above; this guard keeps an empty result from being
        // dereferenced.
        if (ppm && row.shown) {
            EXPECT_EQ(SettingsRules::correctionText(*ppm).toStdString(), row.shown);
        }
    }
}

TEST(SettingsRules, CalibrationText) {
    const QString none = SettingsRules::calibrationText(std::nullopt);
    EXPECT_TRUE(none.endsWith(QStringLiteral("about 15 seconds. It hasn't measured yet.")));

    // Chosen to show rounding: -0.404 must read -0.40, and 94,500,000 Hz must read 94.500 MHz.
    const Calibration measured{
        -0.404, 94'500'000,
        QDateTime::fromString(QStringLiteral("2026-03-02T10:00:00Z"), Qt::ISODate)};
    const QString text = SettingsRules::calibrationText(measured);
    // The expected text stops at the comma before the date, so the date's format isn't fixed here.
    EXPECT_TRUE(
        text.contains(QStringLiteral("about 15 seconds. Last measured -0.40 ppm on 94.500 MHz, ")));
    EXPECT_TRUE(text.endsWith(QLatin1Char('.')));
    EXPECT_FALSE(text.contains(QStringLiteral("hasn't")));

    // A positive measurement carries a plus sign here, whereas correctionText writes 3 as "3.00".
    const Calibration fast{1.5, 100'000'000, measured.date};
    EXPECT_TRUE(SettingsRules::calibrationText(fast).contains(QStringLiteral("+1.50 ppm")));
}

TEST(FirstRunGuide, ShouldShowTable) {
    struct Row {
        bool done, settings, capture, shows;
    };
    // The guide shows only when all three flags are false; each one alone is enough to hold it
    // back.
    const Row rows[] = {
        {false, false, false, true },
        {true,  false, false, false},
        {false, true,  false, false},
        {false, false, true,  false},
        {true,  true,  true,  false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.done << row.settings << row.capture);
        EXPECT_EQ(FirstRun::shouldShow(row.done, row.settings, row.capture), row.shows);
    }
}

TEST(FirstRunGuide, ReadsTheFlagTheSettingsFileAndTheEnvironment) {
    testsupport::TempDir dir;
    PreferenceStore store(QString::fromStdString(dir.file("preferences.json")));
    const QString settings = QString::fromStdString(dir.file("settings.json"));
    testsupport::ScopedEnv noShot("SONDRELIX_DEBUG_SHOT", std::nullopt);

    EXPECT_TRUE(FirstRun::shouldShow(store, settings));  // a first start
    {
        // The flag and the settings file are both still absent, so the variable alone must hold
        // the guide back.
        testsupport::ScopedEnv shot("SONDRELIX_DEBUG_SHOT", "");
        EXPECT_FALSE(FirstRun::shouldShow(store, settings));
    }
    Settings stored;
    stored.frequency = 98.5e6;
    // If the save failed, the next check would have no file to find.
    ASSERT_TRUE(stored.save(settings));
    EXPECT_FALSE(FirstRun::shouldShow(store, settings));  // used before, without the flag

    const QString fresh = QString::fromStdString(dir.file("none.json"));
    FirstRun::markDone(store);
    EXPECT_FALSE(FirstRun::shouldShow(store, fresh));
    EXPECT_EQ(store.boolValue(FirstRun::kDoneKey), true);
}

// An earlier start shows in the stores' folder even when the settings file cannot be read: a
// copy of it set aside, or another store's file. The guide then stays away (it would cover the
// banner that explains the copy).
TEST(FirstRunGuide, AnEarlierStartShowsInTheStoresFolder) {
    struct Row {
        const char* file;  // written beside settings.json
        const char* bytes;
        bool shows;
    };
    // The name decides, not the content: unparsable JSON and a plain "{}" both count as an earlier
    // start. The last two rows are an unrelated file and a near miss, "-backup" instead of a
    // recognised ending.
    const Row rows[] = {
        {"settings.json",                             "{ not json", false}, // set aside by the engine later
        {"settings.json.damaged",                     "{ not json", false},
        {"settings.json.unreadable-20260302T100000Z", "{}",         false},
        {"bookmarks.json",                            "[]",         false},
        {"library.json.damaged",                      "[",          false},
        {"activity.json",                             "{}",         false},
        {"notes.txt",                                 "mine",       true },
        {"settings.json-backup",                      "{}",         true },
    };
    testsupport::ScopedEnv noShot("SONDRELIX_DEBUG_SHOT", std::nullopt);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        // A new folder for each row keeps an earlier row's file from hiding the guide.
        testsupport::TempDir dir;
        PreferenceStore store(QString::fromStdString(dir.file("preferences.json")));
        QFile file(QString::fromStdString(dir.file(row.file)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.bytes);
        // Closing flushes the buffered bytes before the folder is examined.
        file.close();
        // The path is settings.json in every row, though only the first row creates it; the others
        // must be noticed beside it.
        EXPECT_EQ(FirstRun::shouldShow(store, QString::fromStdString(dir.file("settings.json"))),
                  row.shows);
    }
}

}  // namespace
