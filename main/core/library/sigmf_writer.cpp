// SPDX-License-Identifier: MIT
#include "core/library/sigmf_writer.h"

#include <cmath>

#include <QFileInfo>

#include "core/common/atomic_file.h"
#include "core/common/json_coding.h"
#include "core/library/iso8601.h"
#include "core/platform/app_paths.h"

namespace SigMF {

QByteArray metaDocument(double sampleRate, double centerHz, const QDateTime& started) {
    if (!std::isfinite(sampleRate) || !std::isfinite(centerHz)) {
        return {};
    }
    using json_coding::Json;
    using json_coding::number;
    using json_coding::string;
    // nlohmann's default object keeps its keys sorted at every level.
    const Json document = {
        {"global",
         {
             {"core:datatype", "ci16_le"},
             {"core:sample_rate", number(sampleRate)},
             {"core:version", "1.0.0"},
             {"core:hw", "Mirics MSi2500 + MSi001"},
             {"core:recorder", string(QStringLiteral("Sondrelix ") + AppInfo::version())},
             {"core:description", "Sondrelix band recording"},
         }                                  },
        {"captures",    Json::array({{
                         {"core:sample_start", 0},
                         {"core:frequency", number(centerHz)},
                         {"core:datetime", string(isoDateTextWithMs(started))},
                     }})},
        {"annotations", Json::array()       },
    };
    // The metadata has always escaped "/" inside strings; outside strings JSON has no "/", so
    // the replacement touches string contents only.
    QByteArray text = json_coding::dumpPretty(document, 2);
    text.replace("/", "\\/");
    return text;
}

QString metaPath(const QString& dataPath) {
    const QFileInfo info(dataPath);
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.path() + QLatin1Char('/') + base + QStringLiteral(".sigmf-meta");
}

void writeMeta(const QString& dataPath, double sampleRate, double centerHz,
               const QDateTime& started) {
    const QByteArray document = metaDocument(sampleRate, centerHz, started);
    if (document.isEmpty()) {
        return;
    }
    writeFileAtomically(metaPath(dataPath), document);
}

}  // namespace SigMF
