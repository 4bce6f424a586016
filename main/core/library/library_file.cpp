// SPDX-License-Identifier: MIT
#include "core/library/library_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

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

Decoded decode(const QByteArray& bytes) {
    json_coding::ArrayElements array = json_coding::parseArrayElements(bytes);
    Decoded decoded;
    decoded.whole = array.whole;
    decoded.items.reserve(array.elements.size());
    for (const json_coding::Json& element : array.elements) {
        try {
            decoded.items.push_back(recordingFromJson(element));
        } catch (const json_coding::JsonDecodeError&) {
            decoded.whole = false;
        }
    }
    return decoded;
}

std::optional<QString> setAside(const QString& path) {
    const QString stamp = QLocale::c().toString(QDateTime::currentDateTimeUtc(),
                                                QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = path + QStringLiteral(".unreadable-") + stamp;
    QString aside = base;
    for (int n = 2; QFileInfo::exists(aside); ++n) {
        aside = base + QLatin1Char('-') + QString::number(n);
    }
    if (!QFile::rename(path, aside)) {
        return std::nullopt;
    }
    return aside;
}

}  // namespace LibraryFile
