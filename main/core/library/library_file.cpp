// SPDX-License-Identifier: MIT
#include "core/library/library_file.h"

#include <QDir>

#include "core/common/damaged_json.h"
#include "core/common/json_coding.h"
#include "core/platform/app_paths.h"

namespace LibraryFile {

QString defaultPath() {
    return QDir(AppPaths::support()).filePath(QStringLiteral("library.json"));
}

QByteArray encode(const std::vector<Recording>& items) {
    json_coding::Json array = json_coding::Json::array();
    for (const Recording& r : items) {
        array.push_back(toJson(r));
    }
    return json_coding::dumpPretty(array);
}

namespace {

// The keys of a library record, for reading a damaged file.
const json_coding::RecordKind kRecording{
    {"bytes",           "dataOffset",     "duration", "externalPath", "fileName",
     "frequency", "frequencyKnown", "id",       "iqFormat",     "kind",
     "mode",      "notes",          "peakDB",   "presetID",     "sampleRate",
     "starred",   "started",        "title",    "transcript",   "transcriptState",
     "trigger"},
    1,
    {      },
    {},
};

}  // namespace

Decoded decode(const QByteArray& bytes) {
    Decoded decoded;
    if (const std::optional<json_coding::Json> whole = json_coding::parse(bytes);
        whole && whole->is_array()) {
        try {
            for (const json_coding::Json& element : *whole) {
                decoded.items.push_back(recordingFromJson(element));
            }
            decoded.whole = true;
            return decoded;
        } catch (const json_coding::JsonDecodeError&) {
            decoded.items.clear();
        }
    }
    // Record by record: every whole record is kept, wherever the damage lies. Each is decoded
    // once, as the reader asks whether it decodes, in the order kept.
    json_coding::RecordKind kind = kRecording;
    kind.decodes = [&decoded](const json_coding::Json& record) {
        try {
            decoded.items.push_back(recordingFromJson(record));
            return true;
        } catch (const json_coding::JsonDecodeError&) {
            return false;
        }
    };
    const json_coding::RecordList list = json_coding::readRecordList(bytes, kind);
    if (const auto count = list.counts.find(&kind); count != list.counts.end()) {
        decoded.lost = count->second.lost;
    }
    return decoded;
}

}  // namespace LibraryFile
