// SPDX-License-Identifier: MIT
#pragma once

#include "core/station/token_vault.h"

class QObject;

// Tokens as Secret Service items through QtKeychain: service "org.sondrelix.Sondrelix", account
// the station id, the token as the secret. The jobs run on one thread of their own ("Keyring"),
// so the main thread waits for an answer without running a nested event loop (no other code of
// the program runs meanwhile). It is one thread for the whole process, shared by every vault:
// QtKeychain queues all jobs in one executor that belongs to the thread of the first job, and
// jobs of another thread would reach it through queued calls after they were deleted. A keyring
// that does not answer within `timeoutMs` (for instance while it asks the user to unlock it)
// counts as a failure.
class KeyringTokenVault : public TokenVault {
public:
    static constexpr const char* kService = "org.sondrelix.Sondrelix";

    explicit KeyringTokenVault(int timeoutMs = 30'000);

    std::optional<QString> read(const QString& stationId) override;
    bool write(const QString& stationId, const QString& token) override;
    void remove(const QString& stationId) override;
    QString kind() const override { return QStringLiteral("keyring"); }

private:
    QObject* m_host = nullptr;  // lives on the keyring thread; the jobs are made there
    int m_timeoutMs;
};
