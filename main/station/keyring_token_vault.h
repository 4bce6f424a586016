// SPDX-License-Identifier: MIT
#pragma once

#include "station/token_vault.h"

class QThread;
class QObject;

// Tokens as Secret Service items through QtKeychain: service "org.sondrelix.Sondrelix", account
// the station id, the token as the secret. The jobs run on a thread of their own ("Keyring"),
// so the main thread waits for an answer without running a nested event loop (no other code of
// the program runs meanwhile). A keyring that does not answer within `timeoutMs` (for instance
// while it asks the user to unlock it) counts as a failure.
class KeyringTokenVault : public TokenVault {
public:
    static constexpr const char* kService = "org.sondrelix.Sondrelix";

    explicit KeyringTokenVault(int timeoutMs = 30'000);
    ~KeyringTokenVault() override;

    std::optional<QString> read(const QString& stationId) override;
    bool write(const QString& stationId, const QString& token) override;
    void remove(const QString& stationId) override;
    QString kind() const override { return QStringLiteral("keyring"); }

private:
    QThread* m_thread = nullptr;
    QObject* m_host = nullptr;  // lives on m_thread; the jobs are made there
    int m_timeoutMs;
};
