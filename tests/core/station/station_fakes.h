// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "core/platform/notifier.h"
#include "core/station/token_vault.h"

namespace stationtest {

// A token store in memory that can be told to refuse writes, as a locked keyring would.
class MemoryVault : public TokenVault {
public:
    std::optional<QString> read(const QString& id) override {
        ++reads;
        const auto it = items->find(id);
        return it == items->end() ? std::nullopt : std::optional<QString>(it->second);
    }
    bool write(const QString& id, const QString& token) override {
        ++writes;
        if (refuseWrites) {
            return false;
        }
        (*items)[id] = token;
        return true;
    }
    void remove(const QString& id) override { items->erase(id); }
    QString kind() const override { return QStringLiteral("memory"); }

    // Shared, so a test keeps looking after the store has taken the vault.
    std::shared_ptr<std::map<QString, QString>> items =
        std::make_shared<std::map<QString, QString>>();
    bool refuseWrites = false;
    int reads = 0;
    int writes = 0;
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
