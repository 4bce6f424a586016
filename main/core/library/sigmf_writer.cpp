// SPDX-License-Identifier: MIT
#include "core/library/sigmf_writer.h"

#include <cmath>

#include <QFileInfo>

#include "core/common/atomic_file.h"
#include "core/common/json_coding.h"
#include "core/common/store_problems.h"
#include "core/library/iso8601.h"
#include "core/platform/app_paths.h"

namespace SigMF {

// Builds the JSON metadata of an I/Q data file and writes it beside that file. The overloads
// taking separate values fill a Description and pass it on, so one function lays out the document.
// Both writers take their bytes from metaDocument and their target from metaPath, and treat an
// empty document as a failure. They differ in that writeMeta reports failures to the shared
// StoreProblems, while tryWriteMeta only returns false.
QByteArray metaDocument(double sampleRate, double centerHz, const QDateTime& started) {
    Description description;
    description.sampleRate = sampleRate;
    description.centerHz = centerHz;
    description.started = started;
    return metaDocument(description);
}

QByteArray metaDocument(const Description& d) {
    // Only NaN and infinity are refused here; a rate of zero or below still yields a document.
    if (!std::isfinite(d.sampleRate) || !std::isfinite(d.centerHz)) {
        return {};
    }
    using json_coding::Json;
    using json_coding::number;
    using json_coding::string;
    // nlohmann's default object keeps its keys sorted at every level.
    const Json document = {
        {"global",
         {
             {"core:datatype", string(d.datatype)},
             {"core:sample_rate", number(d.sampleRate)},
             {"core:version", "1.0.0"},
             {"core:hw", string(d.hw)},
             {"core:recorder",
              string(d.recorder.isEmpty() ? QStringLiteral("Sondrelix ") + AppInfo::version()
                                          : d.recorder)},
             {"core:description", string(d.description)},
         }                                  },
        {"captures",    Json::array({{
                         {"core:sample_start", 0},
                         {"core:frequency", number(d.centerHz)},
                         {"core:datetime", string(d.startedWithMs ? isoDateTextWithMs(d.started)
                                                                  : isoDateText(d.started))},
                     }})},
        {"annotations", Json::array()       },
    };
    // The metadata has always escaped "/" inside strings; outside strings JSON has no "/", so
    // the replacement touches string contents only.
    QByteArray text = json_coding::dumpPretty(document, 2);
    // Runs on the finished text, because a backslash put into the values beforehand would itself
    // be escaped by the dump. A value "a/b" ends up as "a\/b", which JSON parsers read back as
    // "a/b".
    text.replace("/", "\\/");
    return text;
}

// Drops only the last extension, so dots in a time stamp survive: "10.20.30 X.sigmf-data" gives
// "10.20.30 X.sigmf-meta". A name without an extension is kept whole.
QString metaPath(const QString& dataPath) {
    const QFileInfo info(dataPath);
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.path() + QLatin1Char('/') + base + QStringLiteral(".sigmf-meta");
}

bool writeMeta(const QString& dataPath, double sampleRate, double centerHz,
               const QDateTime& started) {
    // The other fields keep their defaults. RecordingRecovery compares the datatype and
    // description with its own constants to recognise a band recording, so a change to either
    // default must be made there too.
    Description description;
    description.sampleRate = sampleRate;
    description.centerHz = centerHz;
    description.started = started;
    return writeMeta(dataPath, description);
}

bool writeMeta(const QString& dataPath, const Description& description) {
    StoreProblems& problems = StoreProblems::shared();
    constexpr auto kStore = StoreProblems::Store::recordingMetadata;
    const QString path = metaPath(dataPath);
    const QByteArray document = metaDocument(description);
    // Checked before the write, so that unusable numbers never replace an existing metadata file
    // with an empty one.
    if (document.isEmpty()) {
        problems.saveFailed(kStore, path,
                            QStringLiteral("the sample rate or centre frequency is not a number"));
        return false;
    }
    QString error;
    if (!writeFileAtomically(path, document, &error)) {
        problems.saveFailed(kStore, path, error);
        return false;
    }
    problems.saved(kStore);
    return true;
}

bool tryWriteMeta(const QString& dataPath, double sampleRate, double centerHz,
                  const QDateTime& started) {
    const QByteArray document = metaDocument(sampleRate, centerHz, started);
    // An empty document short-circuits the write. No error text is requested, since nothing here
    // would report it.
    if (document.isEmpty() || !writeFileAtomically(metaPath(dataPath), document)) {
        return false;
    }
    // Success is still passed on, so that it counts as the later written file after which
    // writeMeta may report a failure again.
    StoreProblems::shared().saved(StoreProblems::Store::recordingMetadata);
    return true;
}

}  // namespace SigMF
