// SPDX-License-Identifier: MIT
// The lived-in library (sixty recordings, fifteen starred, twelve with notes) with one record
// damaged the ways a disk, an editor or a half-finished write damage one: only that record is
// lost, wherever it lies, and every other comes back with its star and notes.
#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include <QDateTime>
#include <gtest/gtest.h>

#include "clip_test_files.h"
#include "core/common/store_problems.h"
#include "core/library/library.h"
#include "core/library/library_file.h"
#include "lived_in.h"
#include "scoped_env.h"

// A record as a failure message names it.
void PrintTo(const Recording& r, std::ostream* out) {
    *out << canonicalUuidText(r.id).toStdString() << " \"" << r.title.toStdString() << "\""
         << (r.starred ? " starred" : "") << (r.notes.isEmpty() ? "" : " with notes");
}

namespace {

const testsupport::ScopedHome kHome;

using cliptest::readFile;
using cliptest::writeFile;

struct Figures {
    int records = 0;
    int stars = 0;
    int notes = 0;

    friend bool operator==(const Figures&, const Figures&) = default;
};

std::ostream& operator<<(std::ostream& out, const Figures& f) {
    return out << f.records << " records, " << f.stars << " starred, " << f.notes << " with notes";
}

Figures figuresOf(const std::vector<Recording>& items) {
    Figures f;
    for (const Recording& r : items) {
        ++f.records;
        f.stars += r.starred ? 1 : 0;
        f.notes += r.notes.isEmpty() ? 0 : 1;
    }
    return f;
}

// Where each record lies in the file: from its '{' to one past its '}'.
struct Span {
    qsizetype start;
    qsizetype end;
};

// The file is pretty-printed: each record opens and closes on a line of its own, two spaces in.
std::vector<Span> recordSpans(const QByteArray& file, const std::vector<Recording>& items) {
    std::vector<Span> spans;
    qsizetype from = 0;
    for (const Recording& r : items) {
        const QByteArray id = "\"" + canonicalUuidText(r.id).toUtf8() + "\"";
        const qsizetype at = file.indexOf(id, from);
        const qsizetype start = file.lastIndexOf("\n  {", at) + 3;
        const qsizetype end = file.indexOf("\n  }", at) + 4;
        spans.push_back({start, end});
        from = end;
    }
    return spans;
}

// JSON-like text as a person may paste it into a note: 400 small pieces, about 9 KB.
QString pastedNote() {
    QString pasted;
    for (int piece = 0; piece < 400; ++piece) {
        pasted += QStringLiteral(R"({"ch":"k","t":[1,2,3]})");
    }
    return pasted;
}

class LivedInLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        cliptest::app();
        items = livedin::library(QDateTime(QDate(2026, 3, 9), QTime(18, 0), Qt::UTC));
        file = LibraryFile::encode(items);
        spans = recordSpans(file, items);
    }

    QString path() const { return QString::fromStdString(m_dir.file("library.json")); }

    // Every record but the one at `lost`, in order (all of them when `lost` is negative).
    std::vector<Recording> allBut(int lost) const {
        std::vector<Recording> kept;
        for (size_t n = 0; n < items.size(); ++n) {
            if (static_cast<int>(n) != lost) {
                kept.push_back(items[n]);
            }
        }
        return kept;
    }

    std::vector<Recording> items;
    QByteArray file;
    std::vector<Span> spans;
    testsupport::TempDir m_dir;
};

TEST_F(LivedInLibrary, IsWhatTheFiguresSay) {
    EXPECT_EQ(figuresOf(items), (Figures{60, 15, 12}));
    ASSERT_EQ(spans.size(), 60u);
    for (const Span& span : spans) {
        ASSERT_GT(span.end - span.start, 300);  // room for 200 zeroed bytes inside any record
    }
    EXPECT_EQ(LibraryFile::decode(file).items, items);
}

// Each kind of damage to the first record, one in the middle and the last: the library read back
// by the store holds every other record with its star and notes, the file as it was is set aside
// byte for byte and reported, and what was read is written back.
TEST_F(LivedInLibrary, EachDamageCostsOnlyTheRecordItSpoils) {
    using Damage = std::function<void(QByteArray & bytes, const Span& record)>;
    const auto insertAtMember = [](const char* what, const char* member) {
        return [what, member](QByteArray& bytes, const Span& record) {
            bytes.insert(bytes.indexOf(member, record.start), what);
        };
    };
    struct Kind {
        const char* name;
        Damage damage;
        bool costsTheRecord;  // false: the damage lies after a whole record
    };
    const Kind kinds[] = {
        {"its closing brace removed",
         [](QByteArray& bytes,                                                                    const Span& record) { bytes.remove(record.end - 1, 1); }, true },
        {"its title's opening quote removed",
         [](QByteArray& bytes,                                                                    const Span& record) {
             bytes.remove(bytes.indexOf("\"title\": \"", record.start) + 9, 1);
         },                                                                                                                   true },
        {"a stray closing brace between its members",                         insertAtMember("}", "\"mode\""),                                              true },
        {"a stray opening bracket between its members",                       insertAtMember("[", "\"mode\""),                                              true },
        {"200 bytes of it set to zero",
         [](QByteArray& bytes,                                                                    const Span& record) {
             const qsizetype middle = (record.start + record.end) / 2;
             bytes.replace(middle - 100, 200, QByteArray(200, '\0'));
         },                                                                                                                   true },
        {"the comma after it removed, or the closing bracket after the last",
         [](QByteArray& bytes,                                                                    const Span& record) {
             const qsizetype after = bytes.indexOf(',', record.end);
             const bool last = after < 0 || bytes.indexOf('{', record.end) < 0;
             if (last) {
                 bytes[bytes.lastIndexOf(']')] = 'x';
             } else {
                 bytes.remove(after, 1);
             }
         },                                                                                                                   false},
    };
    struct Place {
        const char* name;
        size_t record;
        Figures kept;  // when the damage costs the record
    };
    const Place places[] = {
        {"first",  0,  {59, 15, 12}},
        {"middle", 25, {59, 14, 11}},
        {"last",   59, {59, 15, 12}},
    };
    for (const Kind& kind : kinds) {
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(kind.name) + ", " + place.name + " record");
            QByteArray damaged = file;
            kind.damage(damaged, spans[place.record]);
            ASSERT_NE(damaged, file);
            writeFile(path(), damaged);
            StoreProblems::shared().takePending();

            Library library(path(), false);
            const int lost = kind.costsTheRecord ? static_cast<int>(place.record) : -1;
            const Figures kept = kind.costsTheRecord ? place.kept : Figures{60, 15, 12};
            EXPECT_EQ(figuresOf(library.items()), kept);
            EXPECT_EQ(library.items(), allBut(lost));
            ASSERT_FALSE(library.setAsidePath().isEmpty());
            EXPECT_EQ(readFile(library.setAsidePath()), damaged);
            const std::vector<StoreProblems::Report> reports =
                StoreProblems::shared().takePending();
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].kind, StoreProblems::Kind::setAside);
            library.flush();
            EXPECT_EQ(LibraryFile::decode(readFile(path())).items, allBut(lost));
            QFile::remove(library.setAsidePath());
        }
    }
}

// A record given a long note of JSON-like text (400 small pieces pasted, about 9 KB), damaged
// inside that note: only that record is lost, wherever it lies, and the report says what was
// kept. (Reading used to start again at every '{' of the note and follow it to its end each time,
// until a budget ran out and every later record was dropped unsaid.)
TEST_F(LivedInLibrary, DamageInsideALongJsonLikeNoteCostsOnlyItsRecord) {
    const QString pasted = pastedNote();
    struct Kind {
        const char* name;
        std::function<void(QByteArray& bytes, qsizetype noteStart, qsizetype noteEnd)> damage;
        bool cut;  // what follows the damage is gone
    };
    const Kind kinds[] = {
        {"the note's opening quote removed",
         [](QByteArray& bytes, qsizetype start, qsizetype) { bytes.remove(start - 1, 1); }, false},
        {"the note's closing quote removed",
         [](QByteArray& bytes, qsizetype,       qsizetype end) { bytes.remove(end, 1); },   false},
        {"200 bytes of the note zeroed",
         [](QByteArray& bytes, qsizetype start, qsizetype end) {
             bytes.replace((start + end) / 2, 200, QByteArray(200, '\0'));
         },                                  false},
        {"cut off inside the note",
         [](QByteArray& bytes, qsizetype start, qsizetype end) {
             bytes.truncate((start + end) / 2);
         },                                  true },
    };
    for (const size_t record : {size_t{0}, size_t{25}, size_t{59}}) {
        std::vector<Recording> noted = items;
        noted[record].notes = pasted;
        const QByteArray whole = LibraryFile::encode(noted);
        const qsizetype noteStart = whole.indexOf(R"({\"ch\")");
        const qsizetype noteEnd = whole.indexOf(R"(}")", whole.lastIndexOf(R"({\"ch\")")) + 1;
        ASSERT_GT(noteStart, 0);
        ASSERT_EQ(whole.at(noteEnd), '"');
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(kind.name) + ", record " + std::to_string(record));
            QByteArray damaged = whole;
            kind.damage(damaged, noteStart, noteEnd);
            writeFile(path(), damaged);
            StoreProblems::shared().takePending();

            Library library(path(), false);
            std::vector<Recording> expected;
            for (size_t n = 0; n < (kind.cut ? record : noted.size()); ++n) {
                if (n != record) {
                    expected.push_back(noted[n]);
                }
            }
            EXPECT_EQ(library.items(), expected);
            const std::vector<StoreProblems::Report> reports =
                StoreProblems::shared().takePending();
            ASSERT_EQ(reports.size(), 1u);
            const qsizetype shown = kind.cut ? static_cast<qsizetype>(record) + 1 : 60;
            EXPECT_EQ(reports[0].kept, (std::vector<StoreProblems::Kept>{
                                           {StoreProblems::Records::recordings,
                                            static_cast<qsizetype>(expected.size()), shown}
            }));
            QFile::remove(library.setAsidePath());
        }
    }
}

// Random damage inside one record (bytes removed, inserted, overwritten or zeroed, with the
// characters that carry the structure among them) never costs another whole record: in the
// lived-in file, and in one where three records hold a long note of JSON-like text.
TEST_F(LivedInLibrary, RandomDamageInsideOneRecordNeverCostsAnother) {
    std::vector<Recording> noted = items;
    for (const size_t n : {3, 30, 57}) {
        noted[n].notes = pastedNote();
    }
    struct Fixture {
        const char* name;
        std::vector<Recording> items;
        std::uint32_t seeds;
    };
    const Fixture fixtures[] = {
        {"lived-in",                   items, 3000},
        {"three long JSON-like notes", noted, 1500},
    };
    const QByteArray structure = QByteArrayLiteral("{}[]\",:\\ \n0a");
    for (const Fixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        const QByteArray whole = LibraryFile::encode(fixture.items);
        const std::vector<Span> wholeSpans = recordSpans(whole, fixture.items);
        int spoiledOthers = 0;
        for (std::uint32_t seed = 1; seed <= fixture.seeds; ++seed) {
            std::mt19937 random(seed);
            const auto below = [&](qsizetype n) {
                return static_cast<qsizetype>(random() % static_cast<std::uint32_t>(n));
            };
            const size_t record = static_cast<size_t>(below(60));
            QByteArray bytes = whole;
            Span span = wholeSpans[record];
            const int edits = 1 + static_cast<int>(below(3));
            for (int e = 0; e < edits; ++e) {
                const qsizetype at = span.start + below(span.end - span.start);
                switch (below(4)) {
                    case 0:
                        bytes.remove(at, 1);
                        --span.end;
                        break;
                    case 1:
                        bytes.insert(at, structure[below(structure.size())]);
                        ++span.end;
                        break;
                    case 2:
                        bytes[at] = structure[below(structure.size())];
                        break;
                    default: {
                        const qsizetype length = std::min<qsizetype>(1 + below(200), span.end - at);
                        bytes.replace(at, length, QByteArray(length, below(2) ? '\0' : '\xff'));
                        break;
                    }
                }
            }
            const std::vector<Recording> read = LibraryFile::decode(bytes).items;
            for (size_t other = 0; other < fixture.items.size(); ++other) {
                if (other != record
                    && std::find(read.begin(), read.end(), fixture.items[other]) == read.end()) {
                    ADD_FAILURE() << "seed " << seed << ": damage in record " << record
                                  << " cost record " << other;
                    ++spoiledOthers;
                    break;
                }
            }
            if (spoiledOthers >= 5) {
                break;
            }
        }
        EXPECT_EQ(spoiledOthers, 0);
    }
}

}  // namespace
