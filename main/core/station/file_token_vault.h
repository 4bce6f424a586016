// SPDX-License-Identifier: MIT
#pragma once

#include <map>

#include "core/station/token_vault.h"

// Tokens in "<support>/Private/station-tokens.json", a JSON object from station id to token. The
// folder is kept at 0700 and the file at 0600 from its creation on; every change rewrites the
// file whole and atomically. A file that cannot be read as such an object holds no tokens (and is
// replaced on the next write).
class FileTokenVault : public TokenVault {
public:
    explicit FileTokenVault(QString supportFolder);

    std::optional<QString> read(const QString& stationId) override;
    bool write(const QString& stationId, const QString& token) override;
    void remove(const QString& stationId) override;
    QString kind() const override { return QStringLiteral("file"); }
    QString lastError() const override { return m_lastError; }

    QString filePath() const { return m_file; }

private:
    std::map<QString, QString> load() const;
    bool save(const std::map<QString, QString>& tokens);

    QString m_folder;
    QString m_file;
    QString m_lastError;
};
