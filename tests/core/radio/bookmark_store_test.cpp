// SPDX-License-Identifier: MIT
#include "core/radio/bookmark_store.h"

#include <functional>
#include <string>

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

#include "core/common/atomic_file.h"
#include "core/common/store_problems.h"
#include "scoped_env.h"

using json_coding::Json;

namespace {

class BookmarkStoreTest : public ::testing::Test {
protected:
    QString path() const { return QString::fromStdString(m_dir.file("bookmarks.json")); }
    // A missing file gives empty bytes, which do not parse as JSON, so fileFrequencies() needs a
    // file that exists.
    QByteArray readRaw() const { return readWholeFile(path()).value_or(QByteArray()); }
    // Parses the file without the store, so a fault in the store's own reading cannot hide one in
    // its writing. The order is that of the file.
    std::vector<double> fileFrequencies() const {
        std::vector<double> out;
        for (const Json& b : Json::parse(readRaw().toStdString())) {
            out.push_back(b["frequency"].get<double>());
        }
        return out;
    }
    static std::vector<double> frequencies(const BookmarkStore& store) {
        std::vector<double> out;
        for (const Bookmark& b : store.items()) {
            out.push_back(b.frequency);
        }
        return out;
    }

    testsupport::TempDir m_dir;
};

// One bare object without brackets, so that tests can wrap it in an array, repeat it or use it as
// it is. The id is in upper case and the numbers are whole, which is the form the store writes.
const char* const kValidEntry =
    R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"Tower","frequency":118100000,)"
    R"("mode":"AM","bandwidth":8000})";

}  // namespace

TEST_F(BookmarkStoreTest, AddSortsStablyByFrequencyAndSavesTwice) {
    BookmarkStore store(path());
    EXPECT_TRUE(store.items().isEmpty());
    std::vector<std::vector<double>> published;
    // Copies the order at each signal, because the list changes again within the same add.
    QObject::connect(&store, &BookmarkStore::itemsChanged,
                     [&] { published.push_back(frequencies(store)); });

    store.add(QStringLiteral("Repeater"), 145.5e6, DemodMode::nfm, 12'500.0);
    store.add(QStringLiteral("Radio"), 101.1e6, DemodMode::wfm, 180'000.0);
    store.add(QStringLiteral("Repeater"), 145.5e6, DemodMode::nfm, 12'500.0);

    const std::vector<double> sorted{101.1e6, 145.5e6, 145.5e6};
    EXPECT_EQ(frequencies(store), sorted);
    // Equal frequencies keep the older first; same name and frequency are still two bookmarks.
    EXPECT_EQ(store.items()[1].name, QStringLiteral("Repeater"));
    // The two repeaters differ in nothing but the id, so the id is what tells them apart, for
    // remove() as well.
    EXPECT_NE(store.items()[1].id, store.items()[2].id);
    EXPECT_EQ(fileFrequencies(), sorted);
    // Each add publishes the appended list, then the sorted one.
    ASSERT_EQ(published.size(), 6u);
    // Entries 2 and 3 belong to the second add: 101.1 MHz is first put behind 145.5 MHz and then
    // moved in front. A listener therefore sees an unsorted list for a moment.
    EXPECT_EQ(published[2], (std::vector<double>{145.5e6, 101.1e6}));
    EXPECT_EQ(published[3], (std::vector<double>{101.1e6, 145.5e6}));

    BookmarkStore reread(path());
    EXPECT_EQ(reread.items(), store.items());
}

TEST_F(BookmarkStoreTest, AssignedListKeepsItsOrder) {
    BookmarkStore store(path());
    store.add(QStringLiteral("A"), 100e6, DemodMode::wfm, 180e3);
    store.add(QStringLiteral("B"), 200e6, DemodMode::nfm, 12.5e3);
    QList<Bookmark> reversed{store.items()[1], store.items()[0]};
    // Sorting belongs to add(). A list assigned whole is saved as given, here 200 MHz before 100
    // MHz.
    store.setItems(reversed);
    EXPECT_EQ(fileFrequencies(), (std::vector<double>{200e6, 100e6}));
    // This is B, found by its id and not by its place, so 100 MHz remains.
    store.remove(reversed[0].id);
    EXPECT_EQ(fileFrequencies(), (std::vector<double>{100e6}));
}

TEST_F(BookmarkStoreTest, FileFormAndItsStrictReading) {
    struct Row {
        const char* name;
        std::string file;
        size_t loaded;
        bool damaged;  // moved aside before the good entries are written back
    };
    const std::string entry = kValidEntry;
    // An id may be in lower case but not in braces. An entry with a missing field or an unknown
    // mode is dropped and marks the file as damaged, while its neighbours load. In
    // bad_mode_between_good_ones both good entries have the same id and both count, so a repeated
    // id is no reason to drop one. A lone object is still read as one entry, yet the file counts
    // as damaged because the array is missing.
    const Row rows[] = {
        {"one_entry",                  "[" + entry + "]", 1, false},
        {"lower_case_id",
         R"([{"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","name":"x","frequency":1,)"
         R"("mode":"USB","bandwidth":2800}])",            1, false},
        {"empty_array",                "[]",              0, false},
        {"missing_bandwidth",
         "[" + entry
             + R"(,{"id":"0C4D9A3A-0000-4000-8000-000000000001","name":"x",)"
               R"("frequency":1,"mode":"AM"}])",          1, true },
        {"braced_id",
         R"([{"id":"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}","name":"x","frequency":1,)"
         R"("mode":"AM","bandwidth":1}])",                0, true },
        {"bad_mode_between_good_ones",
         "[" + entry
             + R"(,{"id":"0C4D9A3A-0000-4000-8000-000000000002","name":"x","frequency":1,)"
               R"("mode":"CW","bandwidth":1},)"
             + entry + "]",
         2,                                                  true },
        {"object_not_array",           entry,             1, true },
        {"garbage",                    "not json",        0, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray bytes = QByteArray::fromStdString(row.file);
        // Replaces whatever the row before left at the shared path.
        ASSERT_TRUE(writeFileAtomically(path(), bytes));
        BookmarkStore store(path());
        EXPECT_EQ(static_cast<size_t>(store.items().size()), row.loaded);
        if (!row.damaged) {
            EXPECT_TRUE(store.setAsidePath().isEmpty());
            continue;
        }
        // The damaged file is kept whole beside the store, and what could be read is written
        // back (or nothing, when nothing could).
        ASSERT_FALSE(store.setAsidePath().isEmpty());
        EXPECT_EQ(readWholeFile(store.setAsidePath()), bytes);
        // Frees the name for the copy that the next damaged row makes.
        QFile::remove(store.setAsidePath());
        if (row.loaded == 0) {
            // With nothing to write back, the path stays empty; no empty list is written there.
            EXPECT_FALSE(QFile::exists(path()));
        } else {
            EXPECT_EQ(fileFrequencies().size(), row.loaded);
        }
        // Opening again must give the same list, so the repaired file has to be readable in full.
        EXPECT_EQ(BookmarkStore(path()).items(), store.items());
    }

    ASSERT_TRUE(writeFileAtomically(path(), QByteArray("[") + kValidEntry + "]"));
    BookmarkStore store(path());
    ASSERT_EQ(store.items().size(), 1);
    const Bookmark& b = store.items()[0];
    EXPECT_EQ(b.id, QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")));
    EXPECT_EQ(b.mode, DemodMode::am);
    // Written straight back in the stored form: upper-case id, integral numbers without ".0".
    EXPECT_EQ(Json::parse(readRaw().toStdString()), Json::parse("[" + entry + "]"));
    // Checked as text, since the comparison of parsed values above takes 118100000 and 118100000.0
    // as equal.
    EXPECT_TRUE(readRaw().contains("\"frequency\":118100000"));
}

// One bad entry once rejected the whole file, and the next change then replaced it: every
// bookmark was lost, with no copy kept.
TEST_F(BookmarkStoreTest, OneBadEntryCostsOnlyItself) {
    // The second entry lacks its mode and bandwidth; the first is whole.
    const QByteArray damaged =
        QByteArray("[") + kValidEntry
        + R"(,{"id":"0C4D9A3A-0000-4000-8000-000000000001","name":"x","frequency":1})" + "]";
    ASSERT_TRUE(writeFileAtomically(path(), damaged));
    BookmarkStore store(path());
    ASSERT_EQ(store.items().size(), 1);
    store.add(QStringLiteral("New"), 99e6, DemodMode::wfm, 180e3);
    // The new bookmark is sorted in front of the one that was rescued, and both are in the file.
    EXPECT_EQ(fileFrequencies(), (std::vector<double>{99e6, 118.1e6}));
    EXPECT_EQ(store.setAsidePath(), path() + QStringLiteral(".damaged"));
    EXPECT_EQ(readWholeFile(path() + QStringLiteral(".damaged")), damaged);

    // A second damaged file does not replace the first copy.
    ASSERT_TRUE(writeFileAtomically(path(), QByteArray("[{\"id\":")));
    BookmarkStore again(path());
    EXPECT_TRUE(again.items().isEmpty());
    EXPECT_EQ(again.setAsidePath(), path() + QStringLiteral(".damaged-2"));
    EXPECT_EQ(readWholeFile(path() + QStringLiteral(".damaged")), damaged);
    again.add(QStringLiteral("New"), 99e6, DemodMode::wfm, 180e3);
    EXPECT_EQ(fileFrequencies(), (std::vector<double>{99e6}));
}

// One damaged entry, first, in the middle or last, costs that entry alone: the file goes aside as
// it was and the others are written back. Damage after a whole entry costs nothing.
TEST_F(BookmarkStoreTest, DamageInOneEntryCostsOnlyThatEntry) {
    QList<Bookmark> all;
    for (int n = 0; n < 5; ++n) {
        // Five channels 25 kHz apart, from 156.000 to 156.100 MHz, each with an id of its own by
        // which it can be found in the file.
        all.append(Bookmark{QUuid::createUuid(), QStringLiteral("Channel %1").arg(n),
                            156e6 + n * 25e3, DemodMode::nfm, 12.5e3});
    }
    BookmarkStore(path()).setItems(all);
    // The undamaged bytes are kept here, and each case below starts from them again.
    const QByteArray file = readRaw();
    using Damage = QByteArray (*)(QByteArray bytes, qsizetype entry);
    struct Row {
        const char* name;
        // Takes its own copy of the bytes and the offset of the entry's opening brace, and returns
        // the damaged bytes. The original stays as it was.
        Damage damage;
        bool costsTheEntry;
    };
    const Row rows[] = {
        {"its closing brace removed",
         [](QByteArray bytes, qsizetype entry) {
             // An entry holds no inner object, so the first closing brace after its start is its
             // own.
             return bytes.remove(bytes.indexOf('}', entry), 1);
         }, true },
        {"its name's opening quote removed",
         [](QByteArray bytes, qsizetype entry) {
             // The pattern is eight characters long, so index 7 is the quote that opens the name.
             // Without it the quotes no longer pair up from there on.
             return bytes.remove(bytes.indexOf("\"name\":\"", entry) + 7, 1);
         }, true },
        {"a stray closing brace",
         [](QByteArray bytes, qsizetype entry) {
             // Ends the object too early, so the remaining fields stand outside it.
             return bytes.insert(bytes.indexOf("\"mode\"", entry), '}');
         }, true },
        {"a stray opening bracket",
         [](QByteArray bytes, qsizetype entry) {
             // Opens an array that nothing closes, so brackets no longer match from here on.
             return bytes.insert(bytes.indexOf("\"mode\"", entry), '[');
         }, true },
        {"30 bytes set to zero",
         [](QByteArray bytes, qsizetype entry) {
             // Starts 20 bytes in, so the opening brace survives. As many bytes go in as come out,
             // which leaves the later offsets unchanged.
             return bytes.replace(entry + 20, 30, QByteArray(30, '\0'));
         }, true },
        {"the comma or closing bracket after it overwritten",
         [](QByteArray bytes, qsizetype entry) {
             // The byte after the brace is a comma for entries 0 and 2 and the closing bracket for
             // entry 4. The entry itself is whole, so nothing is lost, but the file still goes
             // aside.
             bytes[bytes.indexOf('}', entry) + 1] = ' ';
             return bytes;
         }, false},
    };
    for (const Row& row : rows) {
        for (const qsizetype place : {0, 2, 4}) {
            SCOPED_TRACE(std::string(row.name) + ", entry " + std::to_string(place));
            // Ids are stored in upper case without braces, so the search text needs the same form.
            const QByteArray id = all[place].id.toString(QUuid::WithoutBraces).toUpper().toUtf8();
            // Looks for the id and then back to the nearest opening brace, so the id need not be
            // the first field. This works because entries are flat.
            const QByteArray damaged = row.damage(file, file.lastIndexOf('{', file.indexOf(id)));
            ASSERT_TRUE(writeFileAtomically(path(), damaged));
            QList<Bookmark> kept = all;
            if (row.costsTheEntry) {
                kept.removeAt(place);
            }
            BookmarkStore store(path());
            EXPECT_EQ(store.items(), kept);
            ASSERT_FALSE(store.setAsidePath().isEmpty());
            EXPECT_EQ(readWholeFile(store.setAsidePath()), damaged);
            // A second store has to find the same entries in the file that was written back.
            EXPECT_EQ(BookmarkStore(path()).items(), kept);
            QFile::remove(store.setAsidePath());
        }
    }
}

TEST_F(BookmarkStoreTest, FailedSaveKeepsThePreviousFile) {
    BookmarkStore store(path());
    store.add(QStringLiteral("A"), 100e6, DemodMode::wfm, 180e3);
    const QByteArray before = readRaw();
    // One add saves twice, first the appended list and then the sorted one. With a single failure
    // the second save would succeed and B would reach the file.
    AtomicFileTesting::failNextWrites(2);
    store.add(QStringLiteral("B"), 90e6, DemodMode::wfm, 180e3);
    EXPECT_EQ(readRaw(), before);
    // The failed save does not take B back out of the list in memory.
    EXPECT_EQ(store.items().size(), 2);
    // Values JSON cannot hold are not added: they would make the file unreadable.
    store.add(QStringLiteral("C"), std::nan(""), DemodMode::wfm, 180e3);
    EXPECT_EQ(store.items().size(), 2);
    store.add(QStringLiteral("D"), 80e6, DemodMode::wfm, 180e3);
    // The next save that works writes the whole list, so B is now in the file too. C is not, as it
    // was never added.
    EXPECT_EQ(fileFrequencies(), (std::vector<double>{80e6, 90e6, 100e6}));
}

// Opening a whole file writes nothing back, nor does a change that leaves the list as it is: on a
// disk where every write fails (a full one) nothing is reported and the file stays as it was.
// (Writing back the list as it was read made every start on a full disk say that the bookmarks
// could not be saved, and asked about them at quit.)
TEST_F(BookmarkStoreTest, WhatLeavesTheFileAsItIsWritesNothing) {
    const QByteArray tower(kValidEntry);
    // The same bookmark spelt differently: blanks, a lower-case id and 1.181e8 for 118100000. A
    // store that compared bytes instead of bookmarks would see a change here.
    const QByteArray spaced =
        R"([ {"id": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "name": "Tower", "frequency": )"
        R"(1.181e8, "mode": "AM", "bandwidth": 8000} ])";
    const auto justOpen = [](BookmarkStore&) {};
    const auto assignTheSame = [](BookmarkStore& s) { s.setItems(s.items()); };
    // A fresh id matches no bookmark, so the list stays as it is.
    const auto removeAnother = [](BookmarkStore& s) { s.remove(QUuid::createUuid()); };
    const auto renameIt = [](BookmarkStore& s) {
        QList<Bookmark> items = s.items();
        items[0].name = QStringLiteral("Approach");
        s.setItems(items);
    };
    const auto removeIt = [](BookmarkStore& s) { s.remove(s.items()[0].id); };
    const QByteArray whole = "[" + tower + "]";
    struct Row {
        const char* name;
        QByteArray file;
        std::function<void(BookmarkStore&)> change;
        bool writes;
    };
    const Row rows[] = {
        {"opening",                          whole,  justOpen,      false},
        {"opening another spelling",         spaced, justOpen,      false},
        {"the same list assigned",           whole,  assignTheSame, false},
        {"the same list, spelt another way", spaced, assignTheSame, false},
        {"removing one that is not there",   whole,  removeAnother, false},
        {"renamed",                          whole,  renameIt,      true },
        {"removed",                          whole,  removeIt,      true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(writeFileAtomically(path(), row.file));
        StoreProblems::shared().takePending();
        // Armed before the store opens, so a write during opening is noticed as well as one during
        // the change.
        AtomicFileTesting::failNextWrites(1);
        {
            // Lives in a block of its own, so that it is gone before the checks and a write at its
            // end would count too.
            BookmarkStore store(path());
            ASSERT_EQ(store.items().size(), 1);
            EXPECT_EQ(store.items()[0].frequency, 118.1e6);
            row.change(store);
        }
        // Rows that write nothing leave the failure armed, and it must not last into the next row.
        AtomicFileTesting::failNextWrites(0);
        // The store counts as failing only if it tried to write, so this shows whether a write
        // took place.
        EXPECT_EQ(StoreProblems::shared().isFailing(StoreProblems::Store::bookmarks), row.writes);
        // Holds for both kinds of row: either nothing was written or the write failed.
        EXPECT_EQ(readRaw(), row.file);
        // No save succeeds in these rows, so the failing state is ended by hand. Otherwise the
        // rows after "renamed" would inherit it.
        StoreProblems::shared().saved(StoreProblems::Store::bookmarks);
    }
    StoreProblems::shared().takePending();
}

// The bookmark "Bookmark Frequency" finds already there: the same frequency (to a hertz) in the
// same mode.
TEST_F(BookmarkStoreTest, ABookmarkAtAFrequencyAndMode) {
    BookmarkStore store(path());
    // Both bookmarks share one frequency, so the mode alone decides which is found.
    store.add(QStringLiteral("Tower"), 118.1e6, DemodMode::am, 8'000);
    store.add(QStringLiteral("Tower FM"), 118.1e6, DemodMode::nfm, 12'500);
    struct Row {
        const char* name;
        double frequency;
        DemodMode mode;
        const char* found;  // nullptr: none
    };
    // An offset of 0.4 Hz still rounds to the same hertz and finds "Tower"; 25 Hz does not.
    const Row rows[] = {
        {"the same",          118.1e6,       DemodMode::am,  "Tower"   },
        {"another mode",      118.1e6,       DemodMode::nfm, "Tower FM"},
        {"a mode with none",  118.1e6,       DemodMode::usb, nullptr   },
        {"a rounding off",    118.1e6 + 0.4, DemodMode::am,  "Tower"   },
        {"a step off",        118.1e6 + 25,  DemodMode::am,  nullptr   },
        {"another frequency", 121.5e6,       DemodMode::am,  nullptr   },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<Bookmark> found = store.bookmarkAt(row.frequency, row.mode);
        // Both sides turn "none" into the same text, so a missing bookmark compares like a name
        // and neither side reads an empty optional or a null pointer.
        EXPECT_EQ(found ? found->name.toStdString() : std::string("<none>"),
                  row.found ? std::string(row.found) : std::string("<none>"));
    }
}

TEST(BookmarkStoreFile, LivesInTheSupportFolder) {
    testsupport::TempDir dir;
    // Set before the store is built without a path, as that store takes its folder from this
    // variable. The add below therefore stays inside the temporary folder.
    testsupport::ScopedEnv data("XDG_DATA_HOME", dir.path());
    BookmarkStore store;
    EXPECT_EQ(store.filePath(),
              QString::fromStdString(dir.path()) + QStringLiteral("/Sondrelix/bookmarks.json"));
    QSet<Bookmark> set;
    store.add(QStringLiteral("A"), 1e8, DemodMode::wfm, 180e3);
    set.insert(store.items()[0]);
    set.insert(store.items()[0]);
    // Inserting one bookmark twice must leave one, which needs its hash and its equality to agree.
    EXPECT_EQ(set.size(), 1);
}
