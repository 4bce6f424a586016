// SPDX-License-Identifier: MIT
#include "core/station/file_token_vault.h"

#include <QDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/common/atomic_file.h"
#include "core/common/json_coding.h"

// Keeps tokens in one JSON file, with no copy in memory: each read, write or remove loads the
// whole map afresh. Changes go through save(), which prepares the private folder and file before
// replacing the contents, and records the reason for a failure or clears the last one.
FileTokenVault::FileTokenVault(QString supportFolder)
    : m_folder(std::move(supportFolder) + QStringLiteral("/Private")),
      m_file(m_folder + QStringLiteral("/station-tokens.json")) {}

// A missing file, bad JSON or a non-object all give an empty map, the same as having no tokens.
std::map<QString, QString> FileTokenVault::load() const {
    std::map<QString, QString> tokens;
    const auto bytes = readWholeFile(m_file);
    if (!bytes) {
        return tokens;
    }
    const auto json = json_coding::parse(*bytes);
    if (!json || !json->is_object()) {
        return tokens;
    }
    for (const auto& [id, token] : json->items()) {
        // An entry that is not text is skipped alone; the others still load. It is gone after the
        // next save.
        if (token.is_string()) {
            tokens[QString::fromStdString(id)] =
                QString::fromStdString(token.get_ref<const std::string&>());
        }
    }
    return tokens;
}

bool FileTokenVault::save(const std::map<QString, QString>& tokens) {
    if (!QDir().mkpath(m_folder)) {
        m_lastError = QStringLiteral("the folder %1 could not be made").arg(m_folder);
        return false;
    }
    const QByteArray folder = QFile::encodeName(m_folder);
    const QByteArray file = QFile::encodeName(m_file);
    ::chmod(folder.constData(), 0700);
    // Made owner-only before the first byte goes in; the atomic write keeps the mode it finds.
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL makes the open fail when the file already exists, so there is then no descriptor to
    // close.
    if (fd >= 0) {
        ::close(fd);
    }
    ::chmod(file.constData(), 0600);
    json_coding::Json object = json_coding::Json::object();
    for (const auto& [id, token] : tokens) {
        object[id.toStdString()] = token.toStdString();
    }
    QString error;
    const bool written = writeFileAtomically(m_file, json_coding::dumpPretty(object), &error);
    ::chmod(file.constData(), 0600);
    m_lastError = written ? QString() : error;
    return written;
}

// Loads without touching m_lastError, so that still tells of the last save.
std::optional<QString> FileTokenVault::read(const QString& stationId) {
    const auto tokens = load();
    const auto it = tokens.find(stationId);
    if (it == tokens.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool FileTokenVault::write(const QString& stationId, const QString& token) {
    auto tokens = load();
    // Adds the station or replaces its earlier token.
    tokens[stationId] = token;
    return save(tokens);
}

void FileTokenVault::remove(const QString& stationId) {
    auto tokens = load();
    // An unknown id leaves the file unwritten.
    if (tokens.erase(stationId) > 0) {
        save(tokens);
    }
}
