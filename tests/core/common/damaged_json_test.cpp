// SPDX-License-Identifier: MIT
// Reading a damaged store record by record: what damage spoils is lost, and only that, wherever
// it lies; a record's list keeps its other records when one of them is damaged; lists whose names
// are damaged are found again; and what was kept and lost is counted.
#include "core/common/damaged_json.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using json_coding::Json;
using json_coding::RecordCount;
using json_coding::RecordKind;

// Spoils known JSON text at chosen bytes and compares what readRecordList and readRecordObject
// still return with the undamaged records. The record kinds say what to look for: kLetter is flat,
// while kFamily points to kParent and kParent to kKid, so one read of a family covers three
// levels. Each kind names its keys and has a function that accepts or refuses a parsed value.
// Counts of kept and lost records are looked up by the address of a kind, so a test has to ask
// with the very constants the reader was given.
bool anyObject(const Json& record) {
    return record.is_object();
}

// A flat kind: objects with the keys a, b or c.
const RecordKind kLetter{
    {"a",  "b", "c"},
    2, {   },
    &anyObject
};

// A kind with a list of its own, shaped like a channel and its transmissions: keys sorted, the
// list last.
bool isKid(const Json& kid) {
    // Exactly the two text members: the size test refuses a kid that has picked up an extra
    // member, and each contains() comes before at(), which throws on a missing key.
    return kid.is_object() && kid.contains("end") && kid.at("end").is_string()
           && kid.contains("start") && kid.at("start").is_string() && kid.size() == 2;
}
const RecordKind kKid{
    {"end",    "start"},
    1, {        },
    &isKid
};
// A parent passes only if every kid in its list passes too; an empty list is accepted, but a
// missing one is not.
bool isParent(const Json& parent) {
    if (!parent.is_object() || !parent.contains("name") || !parent.at("name").is_string()
        || !parent.contains("visits") || !parent.at("visits").is_array()) {
        return false;
    }
    for (const Json& kid : parent.at("visits")) {
        if (!isKid(kid)) {
            return false;
        }
    }
    return true;
}
// The list entry ties the member "visits" to the kind of its elements. The same address, &kKid, is
// later the key under which the kids are counted.
const RecordKind kParent{
    {"name", "visits"},
    3, {{"visits", &kKid}     },
    &isParent
};
// The outer object: a list of parents and a plain member.
const RecordKind kFamily{
    {"parents", "when"},
    1, {{"parents", &kParent}        },
    &anyObject
};

// The elements of an array read as far as they go: a cut-off end or a mangled element costs only
// that element, wherever it lies, and reading finds the next one after it. Brackets, commas and
// escaped quotes inside texts are not structure.
TEST(DamagedJson, RecordsOfADamagedArray) {
    struct Row {
        const char* name;
        QByteArray bytes;
        std::vector<Json> records;
        // Damaged elements the reader is expected to report, which can be fewer than the row
        // really damages.
        qsizetype lost;
    };
    // The text holds a bracket, a comma, a brace and an escaped quote, so a reader that took them
    // for structure would end this element too early.
    const Json a = {
        {"a", "x],{\"y"}
    };
    const Json b = {
        {"b", Json::array({1, 2})}
    };
    const Json c = {
        {"c", "z"}
    };
    // In the rows that lose 1, the damaged element still shows a whole quoted key a, b or c. Where
    // zeroing took the key, as in {"b followed by zero bytes, nothing is left to recognise and 0
    // is expected. The number 1 and the empty object {} count neither as records nor as losses,
    // although anyObject would accept {}. The rows with zero bytes need QByteArrayLiteral, which
    // takes its length from the literal; a plain string would end at the first zero.
    const Row rows[] = {
        {"whole",                                     R"([{"a":"x],{\"y"}, {"b":[1,2]}])",             {a, b},    0},
        {"empty",                                     "[]",                                            {},        0},
        {"cut off inside the last element",           R"([{"a":"x],{\"y"}, {"b":[1,)",                 {a},       1},
        {"cut off inside a text",                     R"([{"a":"x],{\"y"}, {"b":"cut)",                {a},       1},
        {"cut off after the last element",            "[{\"a\":\"x],{\\\"y\"}, {\"b\":[1,2]}\n",       {a, b},    0},
        {"one element mangled",                       R"([{"a":"x],{\"y"}, {"b" 1}, {"b":[1,2]}])",    {a, b},    1},
        {"an element's closing brace lost",
         R"([{"a":"x],{\"y"}, {"b":[1,2], {"c":"z"}])",                                                {a, c},
         1                                                                                                         },
        {"an element's opening brace lost",
         R"([{"a":"x],{\"y"}, "b":[1,2]}, {"c":"z"}])",                                                {a, c},
         1                                                                                                         },
        {"an element's opening quote lost",           R"([{"a":"x],{\"y"}, {"b":y"}, {"c":"z"}])",     {a, c},    1},
        {"a stray closing brace",                     R"([{"a":"x],{\"y"}, {"b"}:1}, {"c":"z"}])",     {a, c},    1},
        {"a stray opening bracket",                   R"([{"a":"x],{\"y"}, {"b":[[1,2]}, {"c":"z"}])", {a, c},    1},
        {"an element's bytes zeroed",
         QByteArrayLiteral("[{\"a\":\"x],{\\\"y\"}, {\"b\0\0\0\0\0,2]}, {\"c\":\"z\"}]"),
         {a, c},
         0                                                                                                         },
        {"the first element's start zeroed",
         QByteArrayLiteral("\0\0\0\0\0\0\"x],{\\\"y\"}, {\"b\":[1,2]}, {\"c\":\"z\"}]"),
         {b, c},
         0                                                                                                         },
        {"a stray opening bracket before an element",
         R"([{"a":"x],{\"y"}, [{"b":[1,2]}, {"c":"z"}])",                                              {a, b, c},
         0                                                                                                         },
        {"a stray closing bracket after an element",
         R"([{"a":"x],{\"y"}], {"b":[1,2]}, {"c":"z"}])",                                              {a, b, c},
         0                                                                                                         },
        {"a comma lost after a whole element",
         R"([{"a":"x],{\"y"} {"b":[1,2]}, {"c":"z"}])",                                                {a, b, c},
         0                                                                                                         },
        {"the closing bracket overwritten",           R"([{"a":"x],{\"y"}, {"b":[1,2]}x)",             {a, b},    0},
        {"a number and an empty object among them",   "[1, {}, {\"b\":[1,2]}",                         {b},       0},
        {"an element nested deeper than its kind",    R"([{"a":[[["x"]]]}, {"c":"z"}])",               {c},       1},
        {"one record, not in an array",               R"({"a":"x],{\"y"})",                            {a},       0},
        {"not JSON",                                  "\x89PNG",                                       {},        0},
        {"nothing",                                   "",                                              {},        0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const json_coding::RecordList read = json_coding::readRecordList(row.bytes, kLetter);
        EXPECT_EQ(read.records, row.records);
        // A kind may have no entry when nothing of it was kept or lost, as for "[]", and at()
        // would throw then; a missing entry is taken as zero kept and zero lost.
        const RecordCount count =
            read.counts.count(&kLetter) ? read.counts.at(&kLetter) : RecordCount{};
        EXPECT_EQ(count, (RecordCount{static_cast<qsizetype>(row.records.size()), row.lost}));
    }
}

// A long note of JSON-like text (what a person may paste) inside the one damaged record: every
// other record is still read, and the text is not taken for records of its own.
TEST(DamagedJson, ALongJsonLikeTextInsideTheDamagedRecord) {
    std::string note;
    // Each piece is 22 characters, and its 6 quotes gain a backslash each when dumped, so the 400
    // pieces take 400 x 28 = 11200 bytes in the file.
    for (int piece = 0; piece < 400; ++piece) {
        note += R"({"ch":"k","t":[1,2,3]})";
    }
    std::vector<Json> records;
    for (int n = 0; n < 20; ++n) {
        records.push_back(Json{
            {"a", std::to_string(n)                   },
            {"c", n == 7 ? note : std::string("short")}
        });
    }
    const QByteArray whole = json_coding::dumpPretty(Json(records));
    // The escaped quote occurs only in the note, so this finds the note's first brace; the byte
    // before it is the quote that opens the text.
    const qsizetype noteAt = whole.indexOf("{\\\"ch");
    ASSERT_GT(noteAt, 0);
    struct Row {
        const char* name;
        QByteArray bytes;
    };
    // Every variant starts from a fresh copy, because noteAt and the other offsets are positions
    // in the undamaged bytes.
    QByteArray quoteLost = whole;
    quoteLost.remove(noteAt - 1, 1);
    QByteArray closingQuoteLost = whole;
    // Inside the note no quote is followed by a line break, so the first such pair is the end of
    // the text. This relies on "c" being the record's last member: otherwise a comma would stand
    // between the quote and the line break.
    closingQuoteLost.remove(whole.indexOf("\"\n", noteAt), 1);
    QByteArray zeroed = whole;
    // Bytes 4000 to 4199 of the 11200, well inside the text, so both of its quotes and the
    // record's brace remain.
    zeroed.replace(noteAt + 4000, 200, QByteArray(200, '\0'));
    QByteArray braceLost = whole;
    // The search for the brace starts at the closing quote, since the note is full of braces of
    // its own.
    braceLost.remove(whole.indexOf('}', whole.indexOf("\"\n", noteAt)), 1);
    const Row rows[] = {
        {"the note's opening quote lost", quoteLost       },
        {"its closing quote lost",        closingQuoteLost},
        {"200 bytes of it zeroed",        zeroed          },
        {"the record's brace lost",       braceLost       },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Json> expected = records;
        // All four kinds of damage cost record 7 and nothing else: 19 of the 20 records remain and
        // 1 is counted as lost, however many objects the note seems to hold.
        expected.erase(expected.begin() + 7);
        const json_coding::RecordList read = json_coding::readRecordList(row.bytes, kLetter);
        EXPECT_EQ(read.records, expected);
        EXPECT_EQ(read.counts.at(&kLetter).lost,
                  static_cast<qsizetype>(records.size() - expected.size()));
    }
}

// Shapes that are nothing but damage: no records, and nothing taken for one.
TEST(DamagedJson, HostileShapesHoldNoRecords) {
    // Between 20000 and 30000 bytes each. A reader that recursed once per bracket would go 20000
    // levels deep on the first two. The third is made of complete objects, but they are empty and
    // so are not records.
    const QByteArray rows[] = {
        QByteArray(20'000, '{'),
        QByteArray(20'000, '['),
        QByteArray("{} ").repeated(7'000),
        QByteArray("{\"a\":").repeated(5'000),
        QByteArray("{\"a\":\"").repeated(5'000),
        QByteArray("\"\\\"{").repeated(5'000),
    };
    for (const QByteArray& bytes : rows) {
        // The rows have no names, so the first 12 bytes identify the one that failed.
        SCOPED_TRACE(bytes.left(12).toStdString());
        EXPECT_TRUE(json_coding::readRecordList(bytes, kLetter).records.empty());
        EXPECT_TRUE(json_coding::readRecordObject(bytes, kFamily).record.empty());
    }
}

// Every text carries the parent's name and the kid's index, so each kid is unique in the dumped
// bytes and a missing one can be told from its neighbours.
Json parent(const std::string& name, int kids) {
    // An explicit array, because a default value is null and a parent without kids would then fail
    // isParent.
    Json list = Json::array();
    for (int k = 0; k < kids; ++k) {
        list.push_back(Json{
            {"end",   name + "-end-" + std::to_string(k)  },
            {"start", name + "-start-" + std::to_string(k)}
        });
    }
    return Json{
        {"name",   name},
        {"visits", list}
    };
}

// One damaged record inside a record's list costs that record alone: its parent and the parents
// after it keep everything else. Damage in a parent's own members costs that parent (and, with
// it, its kids). A list whose name is damaged is found by its records, or by its place.
TEST(DamagedJson, DamageInsideARecordsListCostsThatRecordAlone) {
    const Json family = {
        {"parents", {parent("ann", 4), parent("bob", 4), parent("cy", 4)}},
        {"when",    "now"                                                },
    };
    const QByteArray whole = json_coding::dumpCompact(family);
    // Must match the dump byte for byte: no spaces, and "end" before "start". It is 41 bytes long,
    // and bob's other kids are equally long because their indexes have one digit, so its size also
    // serves for offsets from lastKidAt.
    const QByteArray bobKid = R"({"end":"bob-end-1","start":"bob-start-1"})";
    const qsizetype kidAt = whole.indexOf(bobKid);
    const qsizetype lastKidAt = whole.indexOf(R"({"end":"bob-end-3")");
    ASSERT_GT(kidAt, 0);
    // Replaces `length` bytes of a copy: a length of 0 inserts, an empty `with` deletes. Positions
    // always refer to the undamaged bytes.
    const auto edit = [&whole](qsizetype at, qsizetype length, const QByteArray& with) {
        QByteArray bytes = whole;
        bytes.replace(at, length, with);
        return bytes;
    };
    Json bobWithout1 = parent("bob", 4);
    bobWithout1["visits"].erase(1);
    Json bobWithout3 = parent("bob", 4);
    bobWithout3["visits"].erase(3);
    struct Row {
        const char* name;
        QByteArray bytes;
        std::vector<Json> parents;
        // Kept first, then lost; the kids are counted over all parents together.
        RecordCount parentCount;
        RecordCount kidCount;
        bool when;
    };
    // Offset 18 in a kid is the comma between its members, and offsets 5 to 14 run from the
    // closing quote of "end" through the text bob-end. Losing one kid gives 12 - 1 = 11 kept.
    // Losing the colon after bob's "name" costs bob and his 4 kids, hence {2, 1} and {8, 4}. When
    // the text is cut inside bob's second kid, bob is kept with his first one (4 + 1 = 5 kids),
    // and cy is not counted as lost because nothing of him was seen.
    const Row rows[] = {
        {"a kid's closing brace lost",
         edit(kidAt + bobKid.size() - 1,                        1,                                        ""),
         {parent("ann", 4), bobWithout1, parent("cy", 4)},
         {3, 0},
         {11, 1},
         true},
        {"a kid's opening brace lost",
         edit(kidAt,                                                1,                                                             ""),
         {parent("ann", 4), bobWithout1, parent("cy", 4)},
         {3, 0},
         {11, 1},
         true},
        {"a stray bracket in a kid",
         edit(kidAt + 18,                                               0,                                                                                            "["),
         {parent("ann", 4), bobWithout1, parent("cy", 4)},
         {3, 0},
         {11, 1},
         true},
        {"a kid's bytes zeroed",
         edit(kidAt + 5,      10,                                                                                          QByteArray(10,                                                                                                                                 '\0')),
         {parent("ann", 4), bobWithout1, parent("cy", 4)},
         {3, 0},
         {11, 1},
         true},
        {"the last kid's closing brace lost",
         edit(lastKidAt + bobKid.size() - 1,                               1,""),
         {parent("ann", 4), bobWithout3, parent("cy", 4)},
         {3, 0},
         {11, 1},
         true},
        {"the list's closing bracket lost",
         edit(lastKidAt + bobKid.size(),                                                1,                                                      ""),
         {parent("ann", 4), parent("bob", 4), parent("cy", 4)},
         {3, 0},
         {12, 0},
         true},
        {"a parent's name spoiled",
         edit(whole.indexOf(R"("name":"bob")") + 6,                                               1,                                                                                            ""),
         {parent("ann", 4), parent("cy", 4)},
         {2, 1},
         {8, 4},
         true},
        {"the list's name spoiled",
         edit(whole.indexOf("\"parents\"") + 2, 1,                                                                                          "X"),
         {parent("ann", 4), parent("bob", 4), parent("cy", 4)},
         {3, 0},
         {12, 0},
         true},
        {"the list's name spoiled and its first parent's too",
         edit(whole.indexOf("\"parents\"") + 2,1,"X").remove(whole.indexOf("\"name\""),                                                                                                     1),
         {parent("bob", 4), parent("cy", 4)},
         {2, 1},
         {8, 4},
         true},
        {"the outer object's members spoiled between them",
         edit(whole.indexOf(",\"when\""),                           3,                                                           "\0\0\0"),
         {parent("ann", 4), parent("bob", 4), parent("cy", 4)},
         {3, 0},
         {12, 0},
         false},
        {"cut off inside a kid",
         whole.left(kidAt + 10),
         {parent("ann", 4), parent("bob", 1)},
         {2, 0},
         {5, 1},
         false                                                                                                                          },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const json_coding::RecordObject read = json_coding::readRecordObject(row.bytes, kFamily);
        // The list is expected under its proper name even in the rows that spoil that name; if it
        // was not found at all, an empty array is compared.
        const Json parents = read.record.value("parents", Json::array());
        EXPECT_EQ(parents, Json(row.parents));
        EXPECT_EQ(read.record.contains("when"), row.when);
        EXPECT_EQ(read.counts.count(&kParent) ? read.counts.at(&kParent) : RecordCount{},
                  row.parentCount);
        EXPECT_EQ(read.counts.count(&kKid) ? read.counts.at(&kKid) : RecordCount{}, row.kidCount);
    }
}

}  // namespace
