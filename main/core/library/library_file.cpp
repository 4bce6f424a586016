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

std::optional<std::vector<Recording>> decode(const QByteArray& bytes) {
    const auto json = json_coding::parse(bytes);
    if (!json || !json->is_array()) {
        return std::nullopt;
    }
    std::vector<Recording> items;
    items.reserve(json->size());
    try {
        for (const auto& element : *json) {
            items.push_back(recordingFromJson(element));
        }
    } catch (const json_coding::JsonDecodeError&) {
        return std::nullopt;
    }
    return items;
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
