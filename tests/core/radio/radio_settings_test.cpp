// SPDX-License-Identifier: MIT
#include "core/radio/radio_settings.h"

#include <clocale>
#include <cmath>

#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

#include "core/common/atomic_file.h"
#include "scoped_env.h"

using json_coding::Json;

namespace {

// The engine's settings on a first start.
Settings initialSettings() {
    // These values mirror kInitialFile key by key, so the two must change together. calibration
    // stays unset. The same values are what load() is expected to fall back on for a key it cannot
    // use.
    Settings s;
    s.frequency = 104'900'000.0;
    s.mode = DemodMode::wfm;
    s.bandwidth = 180'000.0;
    s.gain = 60.0;
    s.autoGain = true;
    s.ppm = 0.0;
    s.volume = 0.6;
    s.squelch = -1.0;
    s.sampleRate = 2'400'000.0;
    s.narrowFilter = false;
    return s;
}

// The adjacent literals join into one line of JSON. There is no calibration key, matching the
// unset optional in initialSettings().
const char* const kInitialFile =
    R"({"frequency":104900000,"mode":"WFM","bandwidth":180000,"gain":60,"autoGain":true,)"
    R"("ppm":0,"volume":0.6,"squelch":-1,"sampleRate":2400000,"narrowFilter":false})";

// GoogleTest builds a new fixture object for each test, so no settings file is carried from one
// test to the next through m_dir. The raw helpers go round Settings, which lets a test plant
// arbitrary bytes and compare exactly what is on disk.
class RadioSettingsTest : public ::testing::Test {
protected:
    QString path() const { return QString::fromStdString(m_dir.file("settings.json")); }
    void writeRaw(const QByteArray& bytes) const {
        // A failed ASSERT returns from this helper only: the test is marked as failed, but its
        // body carries on.
        ASSERT_TRUE(writeFileAtomically(path(), bytes));
    }
    // A file that cannot be read comes back as an empty array, so a missing file and an empty one
    // look alike here.
    QByteArray readRaw() const { return readWholeFile(path()).value_or(QByteArray()); }

    testsupport::TempDir m_dir;
};

}  // namespace

TEST_F(RadioSettingsTest, WritesTheStoredFormUnderAGermanLocale) {
    // German writes the decimal separator as a comma, so a number formatted through the locale
    // would come out as 0,6 and break the JSON. The C library and Qt keep separate locales, hence
    // the two calls. Where this locale is not installed, setlocale changes nothing and only the Qt
    // default is in effect.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_TRUE(initialSettings().save(path()));
    const QByteArray text = readRaw();
    // The trailing comma in the pattern matters: it rules out 104900000.0 as well as digits
    // grouped by the locale.
    EXPECT_TRUE(text.contains("\"frequency\":104900000,")) << text.constData();
    EXPECT_TRUE(text.contains("\"volume\":0.6")) << text.constData();
    EXPECT_FALSE(text.contains('\n'));           // compact
    EXPECT_FALSE(text.contains("calibration"));  // an absent optional is left out
    // Same object as the file the engine has always written (key order carries no meaning).
    EXPECT_EQ(Json::parse(text.toStdString()), Json::parse(kInitialFile));
    EXPECT_EQ(Settings::load(path()), initialSettings());
    // Both locales belong to the whole process, so they are put back for the tests that follow.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, "C");
}

TEST_F(RadioSettingsTest, CalibrationRoundTripsToTheMillisecond) {
    Settings s = initialSettings();
    // The 123 ms at the end show whether the date keeps its fraction of a second on the way
    // through the file.
    s.calibration = Calibration{-1.25, 98'500'000.0,
                                QDateTime::fromMSecsSinceEpoch(1'714'572'187'123, Qt::UTC)};
    s.squelch = 8.0;
    ASSERT_TRUE(s.save(path()));
    const Json stored = Json::parse(readRaw().toStdString());
    EXPECT_EQ(stored["squelch"], 8);
    // Dates are stored as seconds counted from the start of 2001 in UTC, which is 978307200 s
    // after the Unix epoch: 1714572187.123 - 978307200 = 736264987.123. Doubles of this size lie
    // about 1.2e-7 apart, so the tolerance of 1e-6 allows for rounding yet still catches an error
    // of one millisecond.
    EXPECT_NEAR(stored["calibration"]["date"].get<double>(), 736'264'987.123, 1e-6);
    const std::optional<Settings> back = Settings::load(path());
    ASSERT_TRUE(back);
    // Must come before the dereferences below, which are undefined on an empty optional.
    ASSERT_TRUE(back->calibration);
    EXPECT_EQ(back->calibration->date, s.calibration->date);
    EXPECT_EQ(*back, s);
}

TEST_F(RadioSettingsTest, DamagedFilesAreKeptAsideAndTheirGoodKeysUsed) {
    struct Row {
        const char* name;
        const char* file;
        bool loads;
        // Defaults to true, so only the rows for healthy files spell it out.
        bool damaged = true;
    };
    // Three groups. Healthy files may lack an optional key, hold null for it, or carry an unknown
    // key or sample rate. Files with a missing or mistyped value, or a mode outside the five,
    // still load but count as damaged. Text that is not a complete JSON object yields nothing.
    const Row rows[] = {
        {"initial",                               kInitialFile, true,                            false},
        {"optionals_absent",
         R"({"frequency":1e8,"mode":"NFM","bandwidth":12500,"gain":30,"ppm":1.5,"volume":1,)"
         R"("squelch":8,"sampleRate":2400000})",                                  true,                                                 false},
        {"optional_null",
         R"({"frequency":1e8,"mode":"AM","bandwidth":1e4,"gain":30,"ppm":0,"volume":1,)"
         R"("squelch":-1,"sampleRate":2400000,"autoGain":null})",                                              true,               false},
        {"unknown_rate_still_loads",
         R"({"frequency":1e8,"mode":"AM","bandwidth":1e4,"gain":30,"ppm":0,"volume":1,)"
         R"("squelch":-1,"sampleRate":3000000})",true,              false},
        {"extra_key_ignored",
         R"({"frequency":1e8,"mode":"AM","bandwidth":1e4,"gain":30,"ppm":0,"volume":1,)"
         R"("squelch":-1,"sampleRate":2400000,"future":1})",             true,                          false},
        {"mode_not_one_of_five",
         R"({"frequency":1e8,"mode":"FM","bandwidth":1e4,"gain":30,"ppm":0,"volume":1,)"
         R"("squelch":-1,"sampleRate":2400000})",    true                  },
        {"mode_lower_case",
         R"({"frequency":1e8,"mode":"am","bandwidth":1e4,"gain":30,"ppm":0,"volume":1,)"
         R"("squelch":-1,"sampleRate":2400000})",                              true                                               },
        {"ppm_missing",
         R"({"frequency":1e8,"mode":"AM","bandwidth":1e4,"gain":30,"volume":1,)"
         R"("squelch":-1,"sampleRate":2400000})",                                   true                                               },
        {"gain_as_text",
         R"({"frequency":1e8,"mode":"AM","bandwidth":1e4,"gain":"30","ppm":0,"volume":1,)"
         R"("squelch":-1,"sampleRate":2400000})",                                       true                                               },
        {"volume_as_bool",
         R"({"frequency":1e8,"mode":"AM","bandwidth":1e4,"gain":30,"ppm":0,"volume":true,)"
         R"("squelch":-1,"sampleRate":2400000})",                                      true                                               },
        {"auto_gain_as_number",
         R"({"frequency":1e8,"mode":"AM","bandwidth":1e4,"gain":30,"ppm":0,"volume":1,)"
         R"("squelch":-1,"sampleRate":2400000,"autoGain":1})",                                    true                                               },
        {"calibration_without_date",
         R"({"frequency":1e8,"mode":"AM","bandwidth":1e4,"gain":30,"ppm":0,"volume":1,)"
         R"("squelch":-1,"sampleRate":2400000,"calibration":{"ppm":1,"frequency":1e8}})",                               true                                  },
        {"calibration_date_as_text",
         R"({"frequency":1e8,"mode":"AM","bandwidth":1e4,"gain":30,"ppm":0,"volume":1,)"
         R"("squelch":-1,"sampleRate":2400000,)"
         R"("calibration":{"ppm":1,"frequency":1e8,"date":"2024-05-01"}})",                          true       },
        {"array",                                       "[]",                          false                     },
        {"truncated",                                       R"({"frequency":1e8,"mode":"AM")",                                             false                          },
        {"empty",                                       "",                                         false},
    };
    const QString aside = path() + QStringLiteral(".damaged");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeRaw(QByteArray(row.file));
        const std::optional<Settings> loaded = Settings::load(path());
        EXPECT_EQ(loaded.has_value(), row.loads);
        // A healthy file must not be touched by loading: same bytes, and no copy beside it.
        if (!row.damaged) {
            EXPECT_EQ(readRaw(), QByteArray(row.file));
            EXPECT_FALSE(QFile::exists(aside));
            continue;
        }
        // Kept whole for the user; the store then holds what was used (nothing, for a file
        // that is not an object at all).
        EXPECT_EQ(readWholeFile(aside), QByteArray(row.file));
        // With the first copy out of the way, a second load shows whether the store was really
        // repaired. It must give the same result and set nothing aside again. Removing the copy
        // also clears the way for the next row, whose own check would otherwise find an old file.
        QFile::remove(aside);
        EXPECT_EQ(Settings::load(path()), loaded);
        EXPECT_FALSE(QFile::exists(aside));
    }
    EXPECT_EQ(Settings::load(QString::fromStdString(m_dir.file("missing.json"))), std::nullopt);
}

// One bad value once made the whole file unreadable: the engine started on its defaults and its
// next save replaced the file, so the frequency, gain and calibration were lost with no copy.
TEST_F(RadioSettingsTest, OneBadValueCostsOnlyItself) {
    // Three things are wrong here: the mode is not one of the five, the volume is text, and the
    // top-level ppm is missing. The ppm inside calibration is a separate value and must not stand
    // in for it.
    const QByteArray damaged =
        R"({"frequency":145500000,"mode":"FM","bandwidth":12500,"gain":30,"autoGain":false,)"
        R"("calibration":{"ppm":-1.25,"frequency":98500000,"date":736264987.125},)"
        R"("volume":"loud","squelch":8,"sampleRate":5760000,"narrowFilter":true})";
    writeRaw(damaged);
    const std::optional<Settings> loaded = Settings::load(path());
    ASSERT_TRUE(loaded);
    Settings expected = initialSettings();  // mode, volume and the missing ppm: the defaults
    expected.frequency = 145'500'000.0;
    expected.bandwidth = 12'500.0;
    expected.gain = 30.0;
    expected.autoGain = false;
    // The fraction .125 is a power of two, so the stored number is exact in a double. Using the
    // same conversion as the stored form gives a date that can be compared for equality.
    expected.calibration =
        Calibration{-1.25, 98'500'000.0, *json_coding::dateFromReferenceSeconds(736'264'987.125)};
    expected.squelch = 8.0;
    expected.sampleRate = 5'760'000.0;
    expected.narrowFilter = true;
    EXPECT_EQ(*loaded, expected);
    EXPECT_EQ(readWholeFile(path() + QStringLiteral(".damaged")), damaged);
    // The second load reads the repaired file, so the replaced values must have been written back
    // along with the good ones.
    EXPECT_EQ(Settings::load(path()), expected);
}

TEST_F(RadioSettingsTest, FailedSaveKeepsThePreviousFile) {
    ASSERT_TRUE(initialSettings().save(path()));
    const QByteArray before = readRaw();
    Settings changed = initialSettings();
    changed.frequency = 145'500'000.0;

    // Arms a single failure, which the next save uses up. The refusals further down must therefore
    // come from the values themselves.
    AtomicFileTesting::failNextWrites(1);
    EXPECT_FALSE(changed.save(path()));
    EXPECT_EQ(readRaw(), before);

    // A value JSON cannot hold is refused rather than written as an unreadable file.
    changed.ppm = std::nan("");
    EXPECT_FALSE(changed.save(path()));
    // Made finite again so that the infinity inside calibration is the only reason left for the
    // next refusal; nested values have to be checked too.
    changed.ppm = 0.0;
    changed.calibration = Calibration{HUGE_VAL, 1e8, QDateTime::currentDateTimeUtc()};
    EXPECT_FALSE(changed.save(path()));
    EXPECT_EQ(readRaw(), before);
    // The changed frequency of 145.5 MHz must not have reached the disk through any of the three
    // attempts.
    EXPECT_EQ(Settings::load(path()), initialSettings());
}

TEST(RadioSettingsFile, LivesInTheSupportFolder) {
    testsupport::TempDir dir;
    // Redirects the path used by load() and save() without arguments, keeping the test out of the
    // user's real data folder. It is declared after dir and so destroyed before it.
    testsupport::ScopedEnv data("XDG_DATA_HOME", dir.path());
    EXPECT_EQ(Settings::filePath(),
              QString::fromStdString(dir.path()) + QStringLiteral("/Sondrelix/settings.json"));
    // Nothing has been saved yet, so an absent file must read as no settings rather than as
    // defaults.
    EXPECT_EQ(Settings::load(), std::nullopt);
    // The test never creates the application's subfolder itself, so saving has to work on a data
    // folder that starts out empty.
    ASSERT_TRUE(initialSettings().save());
    EXPECT_EQ(Settings::load(), initialSettings());
}
