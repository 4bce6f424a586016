// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include "core/common/save_retry.h"

// The user's preferences: one JSON object in a file (normally
// $XDG_CONFIG_HOME/Sondrelix/preferences.json), keyed by preference name. Values keep their JSON
// type, so a Boolean stays a Boolean; a typed read of a value of another type reads as missing
// and falls back to the registered default of that key (if that has the right type).
//
// Every change writes the whole file atomically (setting a value to what it holds writes nothing);
// a failed write keeps the value in memory and the previous file on disk, is reported to
// StoreProblems::shared() (once, until a write succeeds), and it is tried again a little later
// (SaveRetry) and with the next change. A file that cannot be opened or read as a JSON object is
// read as empty and moved aside when it is read (to
// "<file>.damaged", see setAsideDamaged; reported to StoreProblems::shared()) instead of ever being
// overwritten. Not a QObject: usable from any thread and any subsystem (one internal lock).
class PreferenceStore {
public:
    using Json = nlohmann::json;

    explicit PreferenceStore(QString filePath);
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // The application's store at defaultFilePath(), made on first use.
    static PreferenceStore& shared();
    static QString defaultFilePath();

    QString filePath() const { return m_filePath; }

    // Adds (or replaces) registered defaults from a JSON object; they are never written to disk.
    void registerDefaults(const Json& defaults);

    std::optional<bool> boolValue(std::string_view key) const;
    // Any JSON number (integers too); non-finite never occurs in JSON.
    std::optional<double> doubleValue(std::string_view key) const;
    // A JSON integer, or a number with no fraction within the 64-bit range.
    std::optional<std::int64_t> intValue(std::string_view key) const;
    std::optional<QString> stringValue(std::string_view key) const;
    // An array whose every element is a text.
    std::optional<QStringList> stringListValue(std::string_view key) const;
    // The stored value of any type, else the registered default; none when neither exists.
    std::optional<Json> value(std::string_view key) const;

    // Whether the file itself holds the key (registered defaults do not count).
    bool hasStoredValue(std::string_view key) const;
    // A copy of everything stored (without the defaults).
    Json storedValues() const;

    // Each returns whether the file holds the value now.
    bool setBool(std::string_view key, bool value);
    bool setDouble(std::string_view key, double value);  // non-finite values are refused
    bool setInt(std::string_view key, std::int64_t value);
    bool setString(std::string_view key, const QString& value);
    bool setStringList(std::string_view key, const QStringList& value);
    bool setValue(std::string_view key, Json value);
    // Sets several keys with one write.
    bool setValues(const Json& object);
    bool remove(std::string_view key);

    // Forgets the in-memory state; the file is read again on the next access.
    void reload();

    // Reads a preference file as a JSON object; none when missing, unreadable or not an object.
    static std::optional<Json> readFile(const QString& path);

private:
    void loadLocked() const;
    bool setAsideDamagedLocked() const;
    const Json* lookupLocked(std::string_view key, bool (*accepts)(const Json&)) const;
    bool saveLocked();
    bool holdsSavedLocked() const;

    QString m_filePath;
    mutable std::mutex m_mutex;
    mutable bool m_loaded = false;
    mutable bool m_damaged = false;  // a file that could not be read is still in place
    mutable QString m_unreadError;   // why it could not be opened; empty when it did not decode
    mutable Json m_values = Json::object();
    // What the file holds, as read or last written; none when not known (no file yet, or one
    // that could not be read).
    mutable std::optional<Json> m_savedValues;
    Json m_defaults = Json::object();
    SaveRetry::Registration m_retry;
};
