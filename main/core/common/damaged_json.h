// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QByteArray>

#include "core/common/json_coding.h"

// Reading what a store's file still holds when it does not parse whole, record by record. A
// record is a JSON object of one kind (a recording, a bookmark, a channel, a transmission); damage
// costs the records it spoils and no others, wherever it lies: a cut-off end, bytes zeroed, a
// quote or a brace lost, a stray bracket, a mangled member name. A record whose members hold lists
// of records of their own (a channel's transmissions) keeps its other members when one of those
// is damaged. The work is linear in the size of the file whatever its bytes: every text and
// bracket is followed about once, and a hostile file is read about as fast as a whole one.
namespace json_coding {

// What the records of one kind look like.
struct RecordKind {
    // Every key its records may hold (at least one), in the order the files have them (the writer
    // sorts an object's keys). A '{' whose first key is one of them starts a record of this kind;
    // any other '{' (an empty object, a text's braces) is not a record.
    std::vector<std::string> keys;
    // How deeply a whole record nests: 1 for an object of plain values, one more for each level
    // of arrays or objects inside it. Anything deeper is damage, found without parsing it.
    int height = 1;
    // Members that hold records: a list of them, or (not `list`) one record whose own members
    // hold lists (the transmitter book's {"all": [...]}). A member whose name is damaged is found
    // again by the first record in its value, or else by its place among the keys.
    struct Nested {
        std::string key;
        const RecordKind* kind = nullptr;
        bool list = true;
    };
    std::vector<Nested> nested;
    // Whether a parsed record decodes: the store's own decoder, caught (it must not throw). For a
    // kind without lists of its own it is asked once for each record, in the file's order, and
    // the record is kept exactly when it answers true, so a reader may keep what it decodes there.
    std::function<bool(const Json&)> decodes;
};

// How many records of a kind were kept, and how many the damage cost: those found spoiled, and
// those of a spoiled record's lists. What damage leaves no trace of (records zeroed whole) is not
// counted.
struct RecordCount {
    qsizetype kept = 0;
    qsizetype lost = 0;
    friend bool operator==(const RecordCount&, const RecordCount&) = default;
};
using RecordCounts = std::map<const RecordKind*, RecordCount>;

struct RecordList {
    std::vector<Json> records;  // each record that decodes, in the file's order
    RecordCounts counts;        // for the list's kind and every kind nested in it
};
// What should be one JSON array of `kind` records, for bytes that do not decode whole (the stores
// try that first). An element that is not a record of the kind (a number, an empty object) is
// passed over and not counted.
RecordList readRecordList(const QByteArray& bytes, const RecordKind& kind);

struct RecordObject {
    Json record = Json::object();  // the members read whole; lists hold the records that decode
    RecordCounts counts;           // for every kind nested in it
};
// What should be one JSON object of `kind` (the activity log's whole file), read member by member
// for bytes that do not parse whole. After damage among its own members, reading goes on at the
// next of its member names, or at the next record of one of its lists.
RecordObject readRecordObject(const QByteArray& bytes, const RecordKind& kind);

// Whether an object that decoded whole still lost records to a damaged member name: it holds,
// under a name `kind` does not know, what looks like the records of one of its members that hold
// records, while that member is missing (an optional list would otherwise go without a word).
bool holdsMisnamedRecords(const Json& object, const RecordKind& kind);

}  // namespace json_coding
