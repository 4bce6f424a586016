// SPDX-License-Identifier: MIT
#include "core/engine/engine_preferences.h"

#include <gtest/gtest.h>

#include "core/common/atomic_file.h"
#include "core/platform/preference_store.h"
#include "scoped_env.h"

namespace {

// Stored engine preferences are checked through real files: a test writes or sets values, then
// opens another PreferenceStore on the same path, so what it reads came from disk. The fixture's
// cases keep their file in a temporary directory, while the last test goes through the overloads
// without a store and the default path.
class EnginePreferencesTest : public ::testing::Test {
protected:
    QString path() const { return QString::fromStdString(m_dir.file("preferences.json")); }
    testsupport::TempDir m_dir;
};

}  // namespace

TEST_F(EnginePreferencesTest, StoredValuesOfTheWrongTypeReadAsMissing) {
    struct Row {
        const char* name;
        const char* file;
        bool transcribe;
        bool hasAudio;
    };
    // Only a JSON value of the right type counts. Text "false" and the number 0 both leave
    // transcription at its default of true, and an object wrapped in a string gives no audio
    // settings.
    const Row rows[] = {
        {"nothing_stored", "{}",                                  true,  false},
        {"flag_off",       R"({"transcribeClips":false})",        false, false},
        {"flag_as_text",   R"({"transcribeClips":"false"})",      true,  false},
        {"flag_as_number", R"({"transcribeClips":0})",            true,  false},
        {"audio_object",   R"({"audioSettings":{"bass":2}})",     true,  true },
        {"audio_as_text",  R"({"audioSettings":"{\"bass\":2}"})", true,  false},
        {"audio_as_array", R"({"audioSettings":[1]})",            true,  false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(writeFileAtomically(path(), QByteArray(row.file)));
        const PreferenceStore store(path());
        EXPECT_EQ(EnginePreferences::transcribeClips(store), row.transcribe);
        EXPECT_EQ(EnginePreferences::audioSettings(store).has_value(), row.hasAudio);
    }
}

TEST_F(EnginePreferencesTest, WritesSurviveARestart) {
    {
        PreferenceStore store(path());
        EXPECT_TRUE(EnginePreferences::setTranscribeClips(store, false));
        EXPECT_TRUE(EnginePreferences::setAudioSettings(store, {
                                                                   {"bass", 3.5}
        }));
        // A value that is not an object is refused, and the bass of 3.5 set just before must
        // survive it.
        EXPECT_FALSE(EnginePreferences::setAudioSettings(store, "not an object"));
    }
    const PreferenceStore store(path());
    EXPECT_FALSE(EnginePreferences::transcribeClips(store));
    EXPECT_EQ((*EnginePreferences::audioSettings(store))["bass"], 3.5);
}

TEST(EnginePreferencesShared, UseTheApplicationStore) {
    // Holds only while the default file has no stored flag, so it must come before the write.
    EXPECT_TRUE(EnginePreferences::transcribeClips());
    EXPECT_TRUE(EnginePreferences::setTranscribeClips(false));
    EXPECT_EQ(PreferenceStore(PreferenceStore::defaultFilePath()).boolValue("transcribeClips"),
              false);
}
