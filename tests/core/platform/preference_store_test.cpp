// SPDX-License-Identifier: MIT
#include "core/platform/preference_store.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "core/common/atomic_file.h"
#include "core/common/store_problems.h"
#include "scoped_env.h"

namespace {

// Drives a JSON preference file from two sides, through the store's setters and getters and
// through the raw bytes on disk. The fixture gives a test its own temporary folder. A typical test
// writes or damages the file, opens a store on it, and then looks at the bytes or opens a second
// store, which shows what was saved and not just what was held in memory. Simulated write failures
// and the record of failing stores are shared between tests, so a test that uses them must leave
// both clear.
class PreferenceStoreTest : public ::testing::Test {
protected:
    // The file lies in a subfolder that is not created here, so the first write of a store has to
    // make it.
    QString path() const { return QString::fromStdString(m_dir.file("prefs/preferences.json")); }
    void writeRaw(const QByteArray& bytes) {
        // QFile creates no folders, so opening the file would fail without this.
        QDir().mkpath(QString::fromStdString(m_dir.file("prefs")));
        QFile file(path());
        // A failed ASSERT leaves this helper alone; the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The bytes are flushed when the file object goes out of scope, so they are on disk before
        // the caller opens a store.
        file.write(bytes);
    }
    // The marker tells a file that is not there from one that is empty.
    QByteArray readRaw() const { return readWholeFile(path()).value_or(QByteArray("<missing>")); }

    testsupport::TempDir m_dir;
};

}  // namespace

TEST_F(PreferenceStoreTest, ValuesKeepTheirTypesAcrossARestart) {
    {
        // The inner block ends this store before the next one opens, so the values below can come
        // from the file alone.
        PreferenceStore store(path());  // the folder does not exist yet
        EXPECT_TRUE(store.setBool("transcribeClips", true));
        EXPECT_TRUE(store.setDouble("volume", 0.6));
        EXPECT_TRUE(store.setInt("count", 3));
        EXPECT_TRUE(store.setString("name", QStringLiteral("Köln")));
        EXPECT_TRUE(store.setStringList("one", {QStringLiteral("only")}));
        EXPECT_TRUE(store.setValue("audioSettings", {
                                                        {"tone",   0.5 },
                                                        {"lowCut", true}
        }));
    }
    PreferenceStore store(path());
    EXPECT_EQ(store.boolValue("transcribeClips"), true);
    EXPECT_EQ(store.doubleValue("volume"), 0.6);
    EXPECT_EQ(store.intValue("count"), 3);
    // A whole number can also be read as a double. The reverse fails for a fraction, as the "int"
    // row of the next test shows with 1.5.
    EXPECT_EQ(store.doubleValue("count"), 3.0);
    EXPECT_EQ(store.stringValue("name"), QStringLiteral("Köln"));
    // A one-element list stays a list (an INI store would give back a plain text).
    EXPECT_EQ(store.stringListValue("one"), QStringList{QStringLiteral("only")});
    const auto audio = store.value("audioSettings");
    ASSERT_TRUE(audio);
    EXPECT_EQ((*audio)["lowCut"], true);
}

TEST_F(PreferenceStoreTest, WrongTypeReadsAsMissingThenDefault) {
    writeRaw(R"({"flag":"true","number":true,"text":1,"list":["a",2],"int":1.5,"ok":false})");
    PreferenceStore store(path());
    struct Row {
        const char* key;
        bool boolPresent, doublePresent, intPresent, stringPresent, listPresent;
    };
    // Nothing is converted between kinds: the text "true" is no bool, true is no number and 1 is
    // no bool. A list with one element of the wrong type is refused whole, so ["a",2] gives
    // nothing instead of ["a"].
    const Row rows[] = {
        {"flag",   false, false, false, true,  false},
        {"number", true,  false, false, false, false},
        {"text",   false, true,  true,  false, false},
        {"list",   false, false, false, false, false},
        {"int",    false, true,  false, false, false},
        {"ok",     true,  false, false, false, false},
        {"absent", false, false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(store.boolValue(row.key).has_value(), row.boolPresent);
        EXPECT_EQ(store.doubleValue(row.key).has_value(), row.doublePresent);
        EXPECT_EQ(store.intValue(row.key).has_value(), row.intPresent);
        EXPECT_EQ(store.stringValue(row.key).has_value(), row.stringPresent);
        EXPECT_EQ(store.stringListValue(row.key).has_value(), row.listPresent);
    }
    store.registerDefaults({
        {"flag",   true},
        {"absent", 7   },
        {"ok",     true}
    });
    EXPECT_EQ(store.boolValue("flag"), true);  // stored text is the wrong type: the default shows
    EXPECT_EQ(store.intValue("absent"), 7);
    EXPECT_EQ(store.boolValue("ok"), false);  // a stored value of the right type wins
    // A default answers the typed getters but does not count as stored.
    EXPECT_FALSE(store.hasStoredValue("absent"));
    // Registered defaults are never written to the file.
    store.setBool("x", true);
    // Reads the disk, not the store. The write of "x" just before would have carried the defaults
    // along if they were mixed with the stored values.
    EXPECT_FALSE(PreferenceStore::readFile(path())->contains("absent"));
}

// A damaged file is moved aside as soon as it is read (so it can be reported at start-up), and
// never overwritten: not by the next change, nor by a later damaged file.
TEST_F(PreferenceStoreTest, DamagedFileIsKeptAsideNotOverwritten) {
    // Breaks off after the key, so it does not parse and the store starts out empty.
    writeRaw("{\"half\": ");
    PreferenceStore store(path());
    EXPECT_EQ(store.boolValue("half"), std::nullopt);
    // Checked before the first change: reading alone must have moved the file.
    EXPECT_EQ(readRaw(), QByteArray("<missing>"));
    EXPECT_TRUE(store.setBool("fresh", true));
    EXPECT_EQ(readWholeFile(path() + QStringLiteral(".damaged")), QByteArray("{\"half\": "));
    EXPECT_EQ(PreferenceStore(path()).boolValue("fresh"), true);

    // Valid JSON, but no object with keys, so it is treated as damaged as well.
    writeRaw("[]");
    EXPECT_EQ(PreferenceStore(path()).boolValue("fresh"), std::nullopt);
    EXPECT_EQ(readWholeFile(path() + QStringLiteral(".damaged")), QByteArray("{\"half\": "));
    // The plain name is taken by the first copy, so this one gets a number.
    EXPECT_EQ(readWholeFile(path() + QStringLiteral(".damaged-2")), QByteArray("[]"));
}

TEST_F(PreferenceStoreTest, FailedWriteKeepsPreviousFile) {
    PreferenceStore store(path());
    ASSERT_TRUE(store.setInt("a", 1));
    const QByteArray before = readRaw();
    AtomicFileTesting::failNextWrites(1);
    // The result tells whether the save worked, not whether the value was taken.
    EXPECT_FALSE(store.setInt("a", 2));
    EXPECT_EQ(readRaw(), before);
    EXPECT_EQ(store.intValue("a"), 2);  // kept in memory; the next change writes it
    // A save writes the complete set of values, so this one also brings the 2 for "a" to disk.
    EXPECT_TRUE(store.setInt("b", 3));
    PreferenceStore reread(path());
    EXPECT_EQ(reread.intValue("a"), 2);
    EXPECT_EQ(reread.intValue("b"), 3);
}

// Setting a preference to the value it holds writes nothing: on a disk where every write fails
// (a full one) it is still held, and nothing is reported. Anything else is written.
TEST_F(PreferenceStoreTest, AnUnchangedValueWritesNothing) {
    using Json = PreferenceStore::Json;
    struct Row {
        const char* name;
        Json defaults;  // registered
        Json before;    // set first
        bool fromFile;  // `before` set by another store on the file, so read from it
        Json set;
        bool writes;
    };
    const Json window = {
        {"w",   860  },
        {"max", false}
    };
    // The comparison is with what is stored, not with what a getter would show: "sound" already
    // reads as true through its default and is still written. Types count too: a stored 1 does not
    // read as a bool, so true replaces it.
    const Row rows[] = {
        {"the same number",                        {}, {{"width", 1100}},     false, {{"width", 1100}},           false},
        {"the same list",                          {}, {{"ids", {"a", "b"}}}, false, {{"ids", {"a", "b"}}},       false},
        {"the same keys together",                 {}, window,                false, window,                      false},
        {"as read from the file",                  {}, {{"on", true}},        true,  {{"on", true}},              false},
        {"another value",                          {}, {{"width", 1100}},     false, {{"width", 1400}},           true },
        {"one key of two changed",                 {}, window,                false, {{"w", 860}, {"max", true}}, true },
        {"the registered default, not stored yet",
         {{"sound", true}},
         Json::object(),
         false,                                                                      {{"sound", true}},
         true                                                                                                          },
        {"a type that reads differently",          {}, {{"flag", 1}},         false, {{"flag", true}},            true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one path, so the file of the row before must go first.
        QFile::remove(path());
        PreferenceStore store(path());
        store.registerDefaults(row.defaults);
        if (row.fromFile) {
            // The outer store was built before this file existed. The row passes only if that
            // store reads the file on first use and not when it is constructed.
            PreferenceStore(path()).setValues(row.before);
        } else {
            store.setValues(row.before);
        }
        const QByteArray before = readRaw();
        StoreProblems::shared().takePending();
        // The armed failure works as a detector: a call that writes returns false, one that writes
        // nothing returns true.
        AtomicFileTesting::failNextWrites(1);
        EXPECT_EQ(store.setValues(row.set), !row.writes);
        // A row that wrote nothing has left the failure armed, and the setInt below would run into
        // it.
        AtomicFileTesting::failNextWrites(0);
        EXPECT_EQ(StoreProblems::shared().isFailing(StoreProblems::Store::preferences), row.writes);
        // The same in both cases, as a failed write leaves the old file in place.
        EXPECT_EQ(readRaw(), before);
        // Written by the next change once writes succeed again.
        EXPECT_TRUE(store.setInt("next", 1));
        // A save that works ends the failing state, so the next row starts without it.
        EXPECT_FALSE(StoreProblems::shared().isFailing(StoreProblems::Store::preferences));
    }
    StoreProblems::shared().takePending();
}

TEST_F(PreferenceStoreTest, RemoveAndRefuseNonFinite) {
    PreferenceStore store(path());
    store.setDouble("gain", 12.5);
    // JSON has no way to write NaN. The call is refused and the value held before stays.
    EXPECT_FALSE(store.setDouble("gain", std::nan("")));
    EXPECT_EQ(store.doubleValue("gain"), 12.5);
    EXPECT_TRUE(store.remove("gain"));
    EXPECT_EQ(PreferenceStore(path()).doubleValue("gain"), std::nullopt);
}

TEST(PreferenceStoreShared, LivesInTheXdgConfigFolder) {
    testsupport::TempDir dir;
    // Set before the path is asked for, as the default path is taken from this variable.
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", dir.path());
    EXPECT_EQ(PreferenceStore::defaultFilePath(),
              QString::fromStdString(dir.path()) + QStringLiteral("/Sondrelix/preferences.json"));
}
