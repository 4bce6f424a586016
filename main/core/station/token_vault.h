// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>

#include <QString>

// Where the stations' access tokens are kept: one secret per station id. The keyring (the
// desktop's Secret Service, through QtKeychain) when the session offers one, otherwise an
// owner-only file. Never the clear-text settings fallback of QtKeychain, never stations.json.
//
// Calls are synchronous and may wait a long time: a keyring can be asking a person to unlock it.
// The station store makes them on a thread of its own (TokenKeeper), never on the main thread.
// One thread at a time, except stopWaiting().
class TokenVault {
public:
    virtual ~TokenVault() = default;

    // The token stored for the station; none when there is no item or it cannot be read.
    virtual std::optional<QString> read(const QString& stationId) = 0;
    // Adds or replaces the token; true once the store has confirmed it.
    virtual bool write(const QString& stationId, const QString& token) = 0;
    // Removes the station's item; a missing item is not an error.
    virtual void remove(const QString& stationId) = 0;
    // "keyring" or "file", for diagnostics and tests.
    virtual QString kind() const = 0;

    // Whether the store holds an item for the station that it kept locked, so that read() gave
    // none: a keyring whose owner did not unlock it when asked. False when unknown.
    virtual bool holdsLocked(const QString& /*stationId*/) { return false; }
    // Why the last write failed, in the system's words; empty when unknown.
    virtual QString lastError() const { return {}; }
    // Any thread: a call waiting on someone else (a person answering the keyring's prompt) ends
    // now as a failure, and later calls do not wait for anyone.
    virtual void stopWaiting() {}
};

// The keyring when a Secret Service answers on the session bus, else the file vault in
// `supportFolder` (see FileTokenVault). Asks the session bus: not on the main thread.
std::unique_ptr<TokenVault> makeDefaultTokenVault(const QString& supportFolder);
// Whether the session bus offers a Secret Service (running or startable).
bool secretServiceAvailable();
