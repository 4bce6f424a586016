// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "core/station/token_vault.h"

class QObject;

// Tokens as Secret Service items through QtKeychain: service "org.sondrelix.Sondrelix", account
// the station id, the token as the secret. The jobs run on one thread of their own ("Keyring"),
// and the calling thread waits for their answer. It is one thread for the whole process, shared
// by every vault: QtKeychain queues all jobs in one executor that belongs to the thread of the
// first job, and jobs of another thread would reach it through queued calls after they were
// deleted.
//
// A locked keyring asks its owner to unlock it (and a missing one asks for a new password), so
// an answer can take as long as a person takes; one that has not come within `timeoutMs` counts
// as a failure. A prompt that is dismissed, or that no prompter could show, leaves the items
// locked: read() then gives none, and holdsLocked() tells that case from a missing item.
class KeyringTokenVault : public TokenVault {
public:
    static constexpr const char* kService = "org.sondrelix.Sondrelix";
    static constexpr int kDefaultTimeoutMs = 120'000;

    explicit KeyringTokenVault(int timeoutMs = kDefaultTimeoutMs);

    std::optional<QString> read(const QString& stationId) override;
    bool write(const QString& stationId, const QString& token) override;
    void remove(const QString& stationId) override;
    QString kind() const override { return QStringLiteral("keyring"); }
    bool holdsLocked(const QString& stationId) override;
    QString lastError() const override { return m_lastError; }
    void stopWaiting() override;

    struct Waits;  // shared with the jobs, which may finish after the vault is gone

private:
    QObject* m_host = nullptr;  // lives on the keyring thread; the jobs are made there
    int m_timeoutMs;
    std::shared_ptr<Waits> m_waits;
    QString m_lastError;
};
