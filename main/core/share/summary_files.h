// SPDX-License-Identifier: MIT
#pragma once

// Exporting a summary for the research dataset: its JSON and, beside it, its CSV table. Both are
// written whole through a temporary file and a rename, so a failed export never leaves a
// half-written file or damages one that was there.

#include <QString>

#include "core/share/spectrum_summary.h"

namespace SummaryFiles {

// "sondrelix-<grid or summary>-<generated day>.json", e.g. "sondrelix-JF96fc-2024-05-14.json".
QString proposedName(const SpectrumSummary& summary);

struct Paths {
    QString json;
    QString csv;
};

// The two files for a chosen path. The JSON path always ends in ".json" (added when the chosen
// name has another ending), and the CSV replaces that ending with ".csv", so the CSV can never
// land on the JSON file.
Paths pathsFor(const QString& chosenPath);

struct Outcome {
    bool ok = false;
    // "Saved <json file name> and its CSV." or "Couldn't save: <reason>".
    QString message;
};

// Writes the JSON, then (only when that worked) the CSV. A failed CSV leaves the JSON in place.
Outcome write(const SpectrumSummary& summary, const QString& chosenPath);

}  // namespace SummaryFiles
