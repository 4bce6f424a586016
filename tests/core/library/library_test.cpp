// SPDX-License-Identifier: MIT
#include "core/library/library.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <utility>

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "clip_test_files.h"
#include "core/common/atomic_file.h"
#include "core/common/json_coding.h"
#include "core/common/store_problems.h"
#include "core/library/library_file.h"
#include "core/library/recording_recovery.h"
#include "core/library/wav_writer.h"
#include "core/platform/app_paths.h"
#include "scoped_env.h"

namespace {

// Started through CTest or by hand, the tests write only into a home of their own: never into
// the user's Music, Downloads, Trash or settings.
const testsupport::ScopedHome kHome;

using namespace cliptest;

// Runs Library against real files: tests build entries with clip() or ownClip(), put a
// library.json and recordings on disk, open a Library on path(), and compare its list with what
// stored() decodes from the file. Saving, the check for missing files and recovery do not finish
// with the call that starts them. A test therefore calls flush(), or destroys the Library, before
// it reads the file, and uses waitUntil() before it relies on a missing flag or a recovery count.
// Recovery tests connect to recoveryFinished before they call recoverRecordings(), and set
// modification times to tell leftovers from files of the current run.
Recording clip(const QString& fileName, std::int64_t bytes = 1'000) {
    Recording r;
    r.kind = Recording::Kind::audio;
    r.trigger = Recording::Trigger::transmission;
    r.fileName = fileName;
    r.title = QStringLiteral("Airband 118.100 MHz");
    r.frequency = 118'100'000;
    r.mode = DemodMode::am;
    r.started = QDateTime(QDate(2025, 3, 1), QTime(18, 4, 5), Qt::UTC);
    r.duration = 4;
    r.bytes = bytes;
    r.sampleRate = 48'000;
    return r;
}

// Each test gets a new m_dir for its library.json, but the recordings, thumbnails and Trash
// folders belong to the one home of the process. The fixture itself does not keep tests apart
// there, so file names matter.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override { app(); }

    QString path() const { return QString::fromStdString(m_dir.file("library.json")); }
    QString recordings() const { return AppPaths::recordings(); }
    // Follows the desktop Trash layout, where the files themselves lie in Trash/files below the
    // data home. XDG_DATA_HOME has to be set, or this becomes an absolute /Trash/files.
    QString trash() const {
        return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files");
    }
    // Decodes the file anew on each call, so it shows only what has been written; flush the
    // library first.
    std::vector<Recording> stored() const { return LibraryFile::decode(readFile(path())).items; }
    // An own clip with its file present.
    Recording ownClip(const QString& name, std::int64_t bytes = 1'000) {
        // Four bytes are enough where only the presence of the file counts. The entry's bytes
        // field comes from the argument and does not match the size on disk.
        writeFile(recordings() + QLatin1Char('/') + name, QByteArray("RIFF"));
        return clip(name, bytes);
    }
    // Call this before the Library on path() is constructed, so that it starts from these entries.
    void writeLibrary(const std::vector<Recording>& items) {
        writeFile(path(), LibraryFile::encode(items));
    }

    testsupport::TempDir m_dir;
};

// A clip the writer left behind when it was killed: the header still tells 0 samples.
QByteArray killedClip(std::uint32_t samples) {
    // The samples are 16-bit mono, two bytes each: 24'000 samples give 48'000 bytes after the
    // 44-byte header, which is 0.5 s at 48 kHz.
    const auto header = WAVWriter::header(0, 48'000);
    return QByteArray(reinterpret_cast<const char*>(header.data()), 44)
           + QByteArray(static_cast<qsizetype>(samples) * 2, '\x05');
}

// ReadWrite opens the file without truncating it, which WriteOnly alone would do. A failed ASSERT
// leaves only this helper; the calling test is marked as failed but runs on.
void setModified(const QString& path, const QDateTime& when) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// A damaged library.json costs only what is damaged: every whole entry stays with its notes and
// star (one whose file is gone stays too, flagged), the file as it was is kept aside and
// reported, the entries read are written back at once, and the recording of the entry that was
// lost is listed again with a note that says why.
TEST_F(LibraryTest, ADamagedFileKeepsEveryWholeEntry) {
    Recording kept = ownClip(QStringLiteral("kept.wav"));
    kept.notes = QStringLiteral("the pilot repeats the squawk");
    kept.starred = true;
    Recording gone = clip(QStringLiteral("gone.wav"));
    gone.notes = QStringLiteral("tower handover");
    const QString lostName = QStringLiteral("2025-03-02 09.00.00 Broadcast FM 104.9 MHz.wav");
    const QString lostFile = recordings() + QLatin1Char('/') + lostName;
    Recording lost = clip(lostName);
    json_coding::Json lostWithoutNotes = toJson(lost);
    // One absent key makes the whole record unreadable while the JSON around it stays valid, which
    // tests the loss of a record apart from the loss of the file's end.
    lostWithoutNotes.erase("notes");
    json_coding::Json array = json_coding::Json::array({toJson(kept), toJson(gone)});
    // The two cut-off rows are slices of this text. The lost entry is encoded last, so a cut at
    // the end reaches it first.
    const QByteArray whole = LibraryFile::encode({kept, gone, lost});
    struct Row {
        const char* name;
        QByteArray file;
        std::vector<Recording> items;
        qsizetype of;  // the records the file showed
    };
    json_coding::Json withBadRecord = array;
    withBadRecord.push_back(lostWithoutNotes);
    // Dropping 40 bytes cuts into the third record, so two of three remain. Cutting at the last
    // ']' removes only the end of the array, so all three are still whole. The PNG bytes show no
    // record at all, hence 0 of 0.
    const Row rows[] = {
        {"the last record lacks its notes",
         json_coding::dumpPretty(withBadRecord),
         {kept, gone},
         3                                                                            },
        {"cut off inside the last record",  whole.chopped(40),         {kept, gone}, 3},
        {"cut off after the last record",
         whole.left(whole.lastIndexOf(']')),
         {kept, gone, lost},
         3                                                                            },
        {"not JSON at all",                 QByteArray("\x89PNG\r\n"), {},           0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(path());
        // Written anew for each row, so that every pass starts with the same unfinished recording,
        // whatever the pass before did to it.
        writeFile(lostFile, killedClip(4'800));
        // Recovery leaves alone what the current run writes. A time one minute back makes the file
        // older than the Library opened below.
        setModified(lostFile, QDateTime::currentDateTime().addSecs(-60));
        writeFile(path(), row.file);
        // Empties the shared list of reports, so that the comparison below sees only what this
        // row's Library reports.
        StoreProblems::shared().takePending();

        Library library(path(), false);
        EXPECT_EQ(library.items(), row.items);
        ASSERT_FALSE(library.setAsidePath().isEmpty());
        EXPECT_EQ(readFile(library.setAsidePath()), row.file);
        // Counts the entries kept against the records seen, for example 2 of 3 when the last one
        // is cut, and 3 of 3 when only the closing bracket is gone.
        const StoreProblems::Kept what{StoreProblems::Records::recordings,
                                       static_cast<qsizetype>(row.items.size()), row.of};
        EXPECT_EQ(StoreProblems::shared().takePending(), (std::vector<StoreProblems::Report>{
                                                             {StoreProblems::Kind::setAside,
                                                              StoreProblems::Store::library,
                                                              library.setAsidePath(),
                                                              {},
                                                              {what}}
        }));
        library.flush();
        EXPECT_EQ(stored(), row.items);
        // The rows with at least two items contain the entry whose file does not exist. The row
        // that is not JSON has no entry to flag, and waiting there would only time out.
        if (row.items.size() >= 2) {
            EXPECT_TRUE(waitUntil([&] { return library.isMissing(gone.id); }));
        }

        // -1 means that the signal has not come yet; 0 is a valid result and could not serve as
        // the start value.
        int added = -1;
        QObject::connect(&library, &Library::recoveryFinished, [&](int count) { added = count; });
        library.recoverRecordings();
        ASSERT_TRUE(waitUntil([&] { return added >= 0; }));
        // Three items mean that the entry survived, so recovery has nothing to add. Otherwise
        // exactly one is added, even in the row that is not JSON, where kept.wav also lies
        // unlisted in the folder with its four bytes.
        const bool lostListed = row.items.size() == 3;
        EXPECT_EQ(added, lostListed ? 0 : 1);
        const auto relisted =
            std::find_if(library.items().begin(), library.items().end(),
                         [&](const Recording& r) { return r.fileName == lostName; });
        // Has to be an ASSERT, because the next check dereferences the iterator.
        ASSERT_NE(relisted, library.items().end());
        EXPECT_EQ(relisted->notes,
                  lostListed ? lost.notes : QString::fromLatin1(RecordingRecovery::kRelistedNote));
        QFile::remove(library.setAsidePath());
    }
}

// An entry whose file is gone must survive both loading and the saving of another entry, with its
// notes, star and transcript. Only the flag follows the state of the disk.
TEST_F(LibraryTest, MissingFileIsKeptFlaggedAndStaysInTheFile) {
    Recording present = ownClip(QStringLiteral("present.wav"));
    Recording gone = clip(QStringLiteral("gone.wav"));
    gone.notes = QStringLiteral("the pilot repeats the squawk");
    gone.starred = true;
    gone.transcript = QStringLiteral("squawk seven seven zero zero");
    gone.transcriptState = Recording::TranscriptState::done;
    Recording external = clip(QStringLiteral("capture.sigmf-data"));
    external.externalPath = QStringLiteral("/media/unplugged/capture.sigmf-data");
    writeLibrary({present, gone, external});

    Library library(path(), false);
    ASSERT_EQ(library.items().size(), 3u);
    // Wait until both flags are set before checking that the present file has none; checked
    // earlier, that would hold merely because no file had been looked at yet.
    ASSERT_TRUE(waitUntil([&] { return library.missing().size() == 2; }));
    EXPECT_FALSE(library.isMissing(present.id));
    EXPECT_TRUE(library.isMissing(gone.id));
    EXPECT_TRUE(library.isMissing(external.id));

    // An unrelated save keeps both, with everything the user added.
    Recording edited = present;
    // The copy keeps the id, which is how update() finds the entry to replace.
    edited.notes = QStringLiteral("edited");
    library.update(edited);
    library.flush();
    const auto onDisk = stored();
    ASSERT_EQ(onDisk.size(), 3u);
    // The order is also checked: the edited entry stays first, and these two keep their places
    // behind it.
    EXPECT_EQ(onDisk[1], gone);
    EXPECT_EQ(onDisk[2], external);

    // The file comes back: the next check clears the flag.
    writeFile(recordings() + QStringLiteral("/gone.wav"), QByteArray("RIFF"));
    // Writing the file alone is not relied on to clear the flag; the check is asked for here, and
    // its result is waited for.
    library.checkFiles();
    ASSERT_TRUE(waitUntil([&] { return !library.isMissing(gone.id); }));
    EXPECT_TRUE(library.isMissing(external.id));
}

TEST_F(LibraryTest, UpdateOfAnUnknownIdWritesNothing) {
    const Recording a = ownClip(QStringLiteral("a.wav"));
    writeLibrary({a});
    const QByteArray before = readFile(path());
    Library library(path(), false);
    int changed = 0;
    QObject::connect(&library, &Library::itemsChanged, [&] { ++changed; });
    library.update(clip(QStringLiteral("stranger.wav")));
    // Lets a write that was queued by mistake reach the disk before the bytes are compared.
    library.flush();
    EXPECT_EQ(changed, 0);
    ASSERT_EQ(library.items().size(), 1u);
    EXPECT_EQ(library.items()[0], a);
    EXPECT_EQ(readFile(path()), before);
}

TEST_F(LibraryTest, DeletingOwnFilesMovesThemToTheTrashAndExternalFilesStay) {
    const QString folder = recordings();
    Recording band = ownClip(QStringLiteral("band.sigmf-data"));
    band.kind = Recording::Kind::band;
    // The metadata and the JSON file share the base name of the data file and have no entries of
    // their own. Removing the one band entry has to take all three.
    writeFile(folder + QStringLiteral("/band.sigmf-meta"), QByteArray("{}"));
    writeFile(folder + QStringLiteral("/band.json"), QByteArray("{}"));
    Recording audio = ownClip(QStringLiteral("voice.wav"));
    const QString externalFile = AppPaths::pictures() + QStringLiteral("/theirs.wav");
    QDir().mkpath(AppPaths::pictures());
    writeFile(externalFile, QByteArray("RIFF"));
    Recording external = clip(QStringLiteral("theirs.wav"));
    // With externalPath set, the entry points to a file outside the recordings folder. Removing it
    // drops the entry and its thumbnail but leaves that file.
    external.externalPath = externalFile;
    // All three entries get a thumbnail, the external one too, because the thumbnail is the
    // library's own file even where the recording is not.
    for (const Recording* r : {&band, &audio, &external}) {
        writeFile(r->thumbnailURL(), QByteArray("PNG"));
    }

    Library library(path(), false);
    library.add(external);
    library.add(audio);
    library.add(band);

    library.remove(band);
    for (const char* name : {"band.sigmf-data", "band.sigmf-meta", "band.json"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(name)));
        EXPECT_TRUE(QFileInfo::exists(trash() + QLatin1Char('/') + QLatin1String(name)));
    }
    EXPECT_FALSE(QFileInfo::exists(band.thumbnailURL()));

    library.remove(external);
    EXPECT_TRUE(QFileInfo::exists(externalFile)) << "another program's file is never touched";
    EXPECT_FALSE(QFileInfo::exists(external.thumbnailURL()));

    library.remove(audio);
    EXPECT_TRUE(QFileInfo::exists(trash() + QStringLiteral("/voice.wav")));
    library.flush();
    EXPECT_TRUE(library.items().empty());
    EXPECT_TRUE(stored().empty());
    // An emptied library is saved as an empty array; the file is neither deleted nor left with the
    // last entry.
    EXPECT_EQ(readFile(path()).trimmed(), QByteArray("[]"));
}

TEST_F(LibraryTest, SelectionTotalsAndOrder) {
    Library library(path(), false);
    Recording small = ownClip(QStringLiteral("small.wav"), 1'000);
    Recording large = ownClip(QStringLiteral("large.wav"), 2'500);
    large.started = small.started.addDays(-30);  // older, still first: the store never sorts
    library.add(small);
    library.add(large);
    // The total adds up the bytes fields, 1'000 + 2'500, not the four bytes that each file has on
    // disk.
    EXPECT_EQ(library.totalBytes(), 3'500);
    // add() puts the new entry at the front, so the one added last is at index 0.
    EXPECT_EQ(library.items()[0].id, large.id);

    library.setSelection(small.id);
    // Removing an entry that is not selected leaves the selection as it is; only the removal of
    // the selected entry clears it.
    library.remove(large);
    EXPECT_EQ(library.selection(), std::optional<QUuid>(small.id)) << "another entry went";
    library.remove(small);
    EXPECT_EQ(library.selection(), std::nullopt);
    EXPECT_EQ(library.totalBytes(), 0);
}

TEST_F(LibraryTest, FractionOfASecondComesBackAsWholeSeconds) {
    Recording r = ownClip(QStringLiteral("a.wav"));
    r.started = QDateTime(QDate(2025, 3, 1), QTime(18, 4, 5, 750), Qt::UTC);
    {
        Library library(path(), false);
        library.add(r);
    }  // the destructor writes the last snapshot
    Library reloaded(path(), false);
    ASSERT_EQ(reloaded.items().size(), 1u);
    // The fraction is cut off, not rounded: 18:04:05.750 comes back as 18:04:05, not 18:04:06.
    EXPECT_EQ(reloaded.items()[0].started, QDateTime(QDate(2025, 3, 1), QTime(18, 4, 5), Qt::UTC));
    // An entry with milliseconds is therefore not equal to its reloaded self. Tests that compare
    // whole entries with the file need start times in whole seconds, as clip() sets them.
    EXPECT_NE(reloaded.items()[0], r);
}

TEST_F(LibraryTest, ManyChangesEndWithTheNewestList) {
    Library library(path(), false);
    for (int i = 0; i < 200; ++i) {
        library.add(ownClip(QStringLiteral("clip %1.wav").arg(i)));
    }
    // New entries go to the front, so back() is "clip 0.wav", the first one added. Changing it
    // last makes the final list differ from the one after the 200th add.
    Recording first = library.items().back();
    first.starred = true;
    library.update(first);
    library.flush();
    const auto onDisk = stored();
    ASSERT_EQ(onDisk.size(), 200u);
    // Fails if an older list reaches the disk after a newer one, or if flush() returns before the
    // newest is written.
    EXPECT_EQ(onDisk, library.items());
}

// What a crash left in the recordings folder is listed at the next start, once, between the
// entries by its start time; what this run writes, and what the user then sends to the Trash,
// stay out.
TEST_F(LibraryTest, RecoversWhatACrashLeftOnce) {
    const QString folder = recordings() + QLatin1Char('/');
    Recording newer = ownClip(QStringLiteral("2025-03-03 07.00.00 Airband 118.700 MHz #1.wav"));
    newer.started = QDateTime(QDate(2025, 3, 3), QTime(7, 0, 0));
    Recording older = ownClip(QStringLiteral("2025-03-01 07.00.00 Airband 118.700 MHz #1.wav"));
    older.started = QDateTime(QDate(2025, 3, 1), QTime(7, 0, 0));
    writeLibrary({newer, older});
    // Its start time lies between those of the two listed entries, so it is expected at index 1
    // and not at the front, where add() would put it.
    const QString killed = QStringLiteral("2025-03-02 09.00.00 Broadcast FM 104.9 MHz.wav");
    writeFile(folder + killed, killedClip(24'000));
    setModified(folder + killed, QDateTime::currentDateTime().addSecs(-60));

    Library library(path(), false);
    int finished = 0;
    int added = -1;
    QObject::connect(&library, &Library::recoveryFinished, [&](int count) {
        ++finished;
        added = count;
    });
    // A recording of this run, finished but not yet handed to the library.
    const QString thisRun = QStringLiteral("2025-03-04 10.00.00 Broadcast FM 104.9 MHz.wav");
    writeFile(folder + thisRun, killedClip(24'000));
    // Written after the Library was opened and dated now, so recovery has to pass over it although
    // its header looks just like that of the killed clip.
    setModified(folder + thisRun, QDateTime::currentDateTime());
    library.recoverRecordings();
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
    EXPECT_EQ(added, 1);
    ASSERT_EQ(library.items().size(), 3u);
    // A copy, not a reference: the list changes below, and the entry is needed again for remove().
    const Recording recovered = library.items()[1];
    EXPECT_EQ(recovered.fileName, killed);
    // 24'000 samples at 48'000 per second. The header says 0 samples, so the length has to come
    // from the data that is really there.
    EXPECT_DOUBLE_EQ(recovered.duration, 0.5);
    EXPECT_EQ(recovered.notes, QString::fromLatin1(RecordingRecovery::kNote));
    EXPECT_EQ(recovered.peakDB, -120.0f);  // never measured
    // The engine hands this run's recording over.
    library.add(clip(thisRun));
    library.flush();
    EXPECT_EQ(stored(), library.items());

    // The next start: how many recordings it recovered and how many the library then lists.
    const auto restart = [&] {
        Library next(path(), false);
        int again = -1;
        QObject::connect(&next, &Library::recoveryFinished, [&](int count) { again = count; });
        next.recoverRecordings();
        // An EXPECT, since ASSERT returns without a value and cannot be used in a lambda that
        // returns one.
        EXPECT_TRUE(waitUntil([&] { return again >= 0; }));
        return std::pair<int, std::size_t>(again, next.items().size());
    };

    // Listed now: the next start adds nothing.
    EXPECT_EQ(restart(), (std::pair<int, std::size_t>(0, 4u)));

    // Sent to the Trash, it stays there.
    library.remove(recovered);
    library.flush();
    EXPECT_EQ(restart(), (std::pair<int, std::size_t>(0, 3u)));
    EXPECT_TRUE(QFileInfo::exists(trash() + QLatin1Char('/') + killed));
}

// A disk that does not answer: every atomic write stops after its rename until it wakes.
class SleepingDisk {
public:
    SleepingDisk() {
        // Set before the observer is installed, so that even the first write to reach it is held.
        asleep(true);
        AtomicFileTesting::setFolderSyncObserver(&SleepingDisk::observe);
    }
    ~SleepingDisk() {
        // Wakes first: a writer still waiting in observe() has to be let go, or it would stay
        // blocked after the observer is removed.
        wake();
        AtomicFileTesting::setFolderSyncObserver(nullptr);
    }
    SleepingDisk(const SleepingDisk&) = delete;
    SleepingDisk& operator=(const SleepingDisk&) = delete;

    void wake() { asleep(false); }

private:
    static void asleep(bool value) {
        {
            std::lock_guard lock(s_mutex);
            s_asleep = value;
        }
        s_changed.notify_all();
    }
    // Runs on the thread that writes and holds it there. Because the wait tests the flag under the
    // lock, a wake() that comes before the wait begins is not lost.
    static void observe(const QString& /*folder*/) {
        std::unique_lock lock(s_mutex);
        s_changed.wait(lock, [] { return !s_asleep; });
    }

    // The observer is a static function without an object, so the state it waits on is static too.
    // Instances would share it; use one at a time.
    static inline std::mutex s_mutex;
    static inline std::condition_variable s_changed;
    static inline bool s_asleep = false;
};

// Stopping a band recording hands its entry over durably, but never waits on a disk that does
// not answer: the window would freeze with it.
TEST_F(LibraryTest, AStoppedRecordingNeverWaitsOnASleepingDisk) {
    Library library(path(), false);
    const Recording first =
        ownClip(QStringLiteral("2025-03-01 07.00.00 Band around 98.3 MHz.sigmf-data"));
    const Recording second =
        ownClip(QStringLiteral("2025-03-01 08.00.00 Band around 98.3 MHz.sigmf-data"));
    {
        // Declared after the library and in an inner scope, so that the disk is awake again before
        // the library is destroyed, even when the ASSERT below leaves the test early.
        SleepingDisk disk;
        // false means that the entry was not confirmed on disk in time. It is not a refusal: both
        // entries are in the list at once, the newer one first.
        EXPECT_FALSE(library.addDurably(first)) << "returned while the write was held";
        EXPECT_FALSE(library.addDurably(second));
        ASSERT_EQ(library.items().size(), 2u);
        EXPECT_EQ(library.items().front(), second);
        // Has to come before flush(), which waits for the very write that is being held.
        disk.wake();
        library.flush();
    }
    EXPECT_EQ(stored(), library.items()) << "written once the disk answered";
}

// What a kill cut off while our own writers saved a band recording's metadata or a thumbnail goes
// at the next start; a person's files, however alike, and a write of this run stay.
TEST_F(LibraryTest, LeftoverTemporariesOfOurWritersAreRemoved) {
    const QString folder = recordings() + QLatin1Char('/');
    const QString pictures = AppPaths::thumbnails() + QLatin1Char('/');
    const QString band = QStringLiteral("2025-03-02 09.00.00 Band around 100.0 MHz");
    const QString station = QStringLiteral("Roof 145.5000 MHz 2025-03-02 09.00.00 IQ");
    // A leftover metadata file counts as ours only beside its data file. These two names get one,
    // while "lonely" below has none and stays.
    for (const QString& data : {band, station}) {
        writeFile(folder + data + QStringLiteral(".sigmf-data"), QByteArray(64, '\0'));
    }
    const QString uuid = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    struct Row {
        QString path;
        bool removed;
    };
    // The rows to remove end in ".saving-" and six characters after a name our writers use. Each
    // other row misses in one way: a lower-case id, no data file, five characters, more text after
    // the suffix, another extension, a foreign name, or no suffix at all.
    const Row rows[] = {
        {folder + band + QStringLiteral(".sigmf-meta.saving-Ab12Cd"),      true },
        {folder + station + QStringLiteral(".sigmf-meta.saving-000000"),   true },
        {pictures + uuid + QStringLiteral(".png.saving-qWeRtY"),           true },
        {pictures + uuid.toLower() + QStringLiteral(".png.saving-qWeRtY"), false},
        {folder + QStringLiteral("lonely.sigmf-meta.saving-Ab12Cd"),       false},
        {folder + band + QStringLiteral(".sigmf-meta.saving-Ab12C"),       false},
        {folder + band + QStringLiteral(".sigmf-meta.saving-Ab12Cd.txt"),  false},
        {folder + band + QStringLiteral(".wav.saving-Ab12Cd"),             false},
        {folder + QStringLiteral("notes.txt.saving-Ab12Cd"),               false},
        {pictures + QStringLiteral("holiday.png.saving-qWeRtY"),           false},
        {pictures + uuid + QStringLiteral(".png"),                         false},
        {pictures + uuid + QStringLiteral(".jpg.saving-qWeRtY"),           false},
    };
    for (const Row& row : rows) {
        writeFile(row.path, QByteArray("{"));
        // Every row is equally old, so a file that stays does so because of its name and not its
        // age.
        setModified(row.path, QDateTime::currentDateTime().addSecs(-60));
    }
    Library library(path(), false);
    // A write of this run, under way while the clean-up looks.
    const QString thisRun = pictures + uuid + QStringLiteral(".png.saving-Run123");
    writeFile(thisRun, QByteArray("{"));
    // The name fits the pattern that is removed, so only its time can save it. A minute ahead
    // keeps it clearly on the side of this run, however coarse the file system's clock is.
    setModified(thisRun, QDateTime::currentDateTime().addSecs(60));
    bool finished = false;
    QObject::connect(&library, &Library::recoveryFinished, [&] { finished = true; });
    library.recoverRecordings();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        EXPECT_EQ(QFileInfo::exists(row.path), !row.removed);
    }
    EXPECT_TRUE(QFileInfo::exists(thisRun));
    EXPECT_TRUE(QFileInfo::exists(folder + band + QStringLiteral(".sigmf-data")));
}

}  // namespace
