// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/platform/notifier.h"
#include "core/station/token_vault.h"

namespace stationtest {

// What a MemoryVault holds and how it behaves, shared with the test: the store uses the vault on
// its keys thread, so every member is read and written under `lock`.
struct MemoryVaultState {
    std::mutex lock;
    std::map<QString, QString> items;
    bool refuseWrites = false;  // as a keyring without a collection whose prompt was dismissed
    bool locked = false;        // as a locked keyring whose unlock prompt was dismissed
    int reads = 0;
    int writes = 0;

    std::optional<QString> item(const QString& id) {
        std::lock_guard guard(lock);
        const auto it = items.find(id);
        return it == items.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    void set(const QString& id, const QString& token) {
        std::lock_guard guard(lock);
        items[id] = token;
    }
    int writeCount() {
        std::lock_guard guard(lock);
        return writes;
    }
};

// A token store in memory.
class MemoryVault : public TokenVault {
public:
    explicit MemoryVault(
        std::shared_ptr<MemoryVaultState> shared = std::make_shared<MemoryVaultState>())
        : state(std::move(shared)) {}

    std::optional<QString> read(const QString& id) override {
        std::lock_guard guard(state->lock);
        ++state->reads;
        const auto it = state->items.find(id);
        if (state->locked || it == state->items.end()) {
            return std::nullopt;
        }
        return it->second;
    }
    bool write(const QString& id, const QString& token) override {
        std::lock_guard guard(state->lock);
        ++state->writes;
        if (state->refuseWrites || state->locked) {
            return false;
        }
        state->items[id] = token;
        return true;
    }
    void remove(const QString& id) override {
        std::lock_guard guard(state->lock);
        state->items.erase(id);
    }
    bool holdsLocked(const QString& id) override {
        std::lock_guard guard(state->lock);
        return state->locked && state->items.count(id) > 0;
    }
    QString lastError() const override { return QStringLiteral("refused by the test"); }
    QString kind() const override { return QStringLiteral("memory"); }

    std::shared_ptr<MemoryVaultState> state;
};

// Notifications as the store asks for them.
class RecordingNotifier : public Notifier {
public:
    struct Call {
        QString key;
        QString title;
        QString body;
    };
    void notify(const QString& key, const QString& title, const QString& body,
                std::optional<double>) override {
        calls.push_back({key, title, body});
    }
    std::vector<Call> calls;
};

}  // namespace stationtest
