// SPDX-License-Identifier: MIT
#include "ui/listen/snapshot_rules.h"

#include "core/common/file_name.h"
#include "core/platform/app_paths.h"

namespace snapshot_rules {

// Joins strings to make the folder path and the file stem; neither function creates anything, and
// an empty `pictures` gives a path at the root, "/Sondrelix Snapshots".
QString folder(const QString& pictures) {
    return pictures + QStringLiteral("/Sondrelix Snapshots");
}

QString fileStem(const QDateTime& when, const QString& title) {
    QString name = Recordings::stamp(when) + QLatin1Char(' ') + title;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return sanitizeFileName(name);
}

}  // namespace snapshot_rules
