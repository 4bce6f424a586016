// SPDX-License-Identifier: MIT
#include "core/share/summary_files.h"

#include <QFileInfo>

#include "core/common/atomic_file.h"
#include "core/common/file_name.h"
#include "core/share/spectrum_export.h"

namespace SummaryFiles {

namespace {
// Saves a summary as two files that share one stem: proposedName() suggests a name, pathsFor()
// derives both paths from the one chosen, and write() saves the pair and words the result for the
// user.
const QString kJson = QStringLiteral(".json");
}  // namespace

QString proposedName(const SpectrumSummary& summary) {
    const QString place = summary.grid.isEmpty() ? QStringLiteral("summary") : summary.grid;
    // The ending is added after sanitizing, so cleaning the name can't alter it.
    return sanitizeFileName(QStringLiteral("sondrelix-") + place + QLatin1Char('-')
                            + summary.generated)
           + kJson;
}

Paths pathsFor(const QString& chosenPath) {
    QString json = chosenPath;
    // Case is ignored: "a.JSON" stays and pairs with "a.csv", while "a.txt" becomes "a.txt.json"
    // and "a.txt.csv".
    if (!json.endsWith(kJson, Qt::CaseInsensitive)) {
        json += kJson;
    }
    const QString stem = json.left(json.size() - kJson.size());
    return Paths{json, stem + QStringLiteral(".csv")};
}

Outcome write(const SpectrumSummary& summary, const QString& chosenPath) {
    const Paths paths = pathsFor(chosenPath);
    QString error;
    if (!writeFileAtomically(paths.json, SpectrumExport::json(summary), &error)
        || !writeFileAtomically(paths.csv, SpectrumExport::csv(summary).toUtf8(), &error)) {
        return Outcome{false, QStringLiteral("Couldn't save: ") + error};
    }
    return Outcome{true, QStringLiteral("Saved ") + QFileInfo(paths.json).fileName()
                             + QStringLiteral(" and its CSV.")};
}

}  // namespace SummaryFiles
