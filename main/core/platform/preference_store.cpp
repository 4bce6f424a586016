// SPDX-License-Identifier: MIT
#include "core/platform/preference_store.h"

#include <cmath>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/common/atomic_file.h"
#include "core/common/json_coding.h"
#include "core/common/store_problems.h"

namespace {

// Keeps the preferences as one JSON object in memory, loaded from the file on first access and
// written back whole after a change. Typed reads pass a type check to lookupLocked(), which tries
// the stored value and then the registered default. The setters end in setValues(), which updates
// memory first and then calls saveLocked(). Functions ending in Locked expect the caller to hold
// m_mutex, which is not recursive, so they must not call the public methods that lock it.
// m_savedValues mirrors the file's content and decides whether a write is needed.
bool isBool(const PreferenceStore::Json& v) {
    return v.is_boolean();
}
bool isNumber(const PreferenceStore::Json& v) {
    return v.is_number();
}
bool isString(const PreferenceStore::Json& v) {
    return v.is_string();
}
bool isAny(const PreferenceStore::Json&) {
    return true;
}

// Accepts what intValue() can return without loss: 3 and 3.0 pass, 3.5 does not, nor does an
// unsigned value above INT64_MAX, which would turn negative when read as signed.
bool isInteger(const PreferenceStore::Json& v) {
    if (v.is_number_integer()) {
        return !v.is_number_unsigned() || v.get<std::uint64_t>() <= INT64_MAX;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The upper bound is exclusive because 2^63 is exact as a double but one more than
        // INT64_MAX; converting it to int64 would be undefined. The lower bound, -2^63, is itself
        // a valid int64.
        return d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0;
    }
    return false;
}

bool isStringList(const PreferenceStore::Json& v) {
    if (!v.is_array()) {
        return false;
    }
    for (const auto& element : v) {
        if (!element.is_string()) {
            return false;
        }
    }
    return true;
}

std::string keyString(std::string_view key) {
    return std::string(key);
}

}  // namespace

PreferenceStore::PreferenceStore(QString filePath) : m_filePath(std::move(filePath)) {
    // The constructor reads no file. The callback takes the lock itself, so it must not be run by
    // a thread already holding it. m_retry is the last member and is therefore destroyed before
    // the mutex and the values that the callback uses.
    m_retry = SaveRetry::shared().add(StoreProblems::Store::preferences, [this](bool) {
        std::lock_guard lock(m_mutex);
        saveLocked();
    });
}

QString PreferenceStore::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Sondrelix/preferences.json");
}

PreferenceStore& PreferenceStore::shared() {
    static PreferenceStore store(defaultFilePath());
    return store;
}

// Gives one empty result for every kind of failure and leaves the file where it is, unlike
// loadLocked(), which tells the cases apart and moves a bad file aside.
std::optional<PreferenceStore::Json> PreferenceStore::readFile(const QString& path) {
    const std::optional<QByteArray> bytes = readWholeFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    std::optional<Json> parsed = json_coding::parse(*bytes);
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    return parsed;
}

void PreferenceStore::loadLocked() const {
    if (m_loaded) {
        return;
    }
    // Set before reading, so a missing or bad file is handled once and then treated as empty, not
    // read again on every access, until reload().
    m_loaded = true;
    m_damaged = false;
    m_savedValues.reset();
    QString error;
    const std::optional<QByteArray> bytes = readWholeFile(m_filePath, &error);
    if (bytes) {
        if (std::optional<Json> parsed = json_coding::parse(*bytes);
            parsed && parsed->is_object()) {
            m_values = std::move(*parsed);
            // A separate copy: later changes touch only m_values, and the difference between the
            // two is what calls for a write.
            m_savedValues = m_values;
            return;
        }
    }
    m_values = Json::object();
    // Three cases end up here with empty values: no bytes and no error means there is no file; no
    // bytes with an error means it could not be read; bytes present means they did not parse to an
    // object. Only the last two leave a file that must be moved aside.
    if (!bytes && error.isEmpty()) {
        return;  // no file yet
    }
    // Kept for the user to recover, and never overwritten; when it cannot be moved now, the first
    // change tries again.
    m_unreadError = bytes ? QString() : error;
    m_damaged = !setAsideDamagedLocked();
}

// Returns whether the file is out of the way. An empty m_unreadError means the content did not
// decode, which is reported differently from a file that could not be read. A failed move reports
// nothing here; saveLocked() does that when it needs the place.
bool PreferenceStore::setAsideDamagedLocked() const {
    const std::optional<QString> aside = setAsideDamaged(m_filePath);
    if (aside && m_unreadError.isEmpty()) {
        StoreProblems::shared().setAside(StoreProblems::Store::preferences, *aside);
    } else if (aside) {
        StoreProblems::shared().unreadable(StoreProblems::Store::preferences, *aside,
                                           m_unreadError);
    }
    return aside.has_value();
}

// The check applies to the stored value and the default separately: with "yes" stored and true as
// the default, a Boolean read gives true. The pointer refers into m_values or m_defaults, so
// callers must copy what they need before releasing the lock.
const PreferenceStore::Json* PreferenceStore::lookupLocked(std::string_view key,
                                                           bool (*accepts)(const Json&)) const {
    loadLocked();
    const std::string k = keyString(key);
    if (auto it = m_values.find(k); it != m_values.end() && accepts(*it)) {
        return &*it;
    }
    if (auto it = m_defaults.find(k); it != m_defaults.end() && accepts(*it)) {
        return &*it;
    }
    return nullptr;
}

void PreferenceStore::registerDefaults(const Json& defaults) {
    if (!defaults.is_object()) {
        return;
    }
    std::lock_guard lock(m_mutex);
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        // Merges key by key, so defaults from earlier calls stay unless the same key comes again.
        m_defaults[it.key()] = it.value();
    }
}

std::optional<bool> PreferenceStore::boolValue(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    const Json* v = lookupLocked(key, isBool);
    return v ? std::optional<bool>(v->get<bool>()) : std::nullopt;
}

std::optional<double> PreferenceStore::doubleValue(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    const Json* v = lookupLocked(key, isNumber);
    return v ? std::optional<double>(v->get<double>()) : std::nullopt;
}

std::optional<std::int64_t> PreferenceStore::intValue(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    const Json* v = lookupLocked(key, isInteger);
    if (!v) {
        return std::nullopt;
    }
    // A whole number stored as 3.0 is converted here; isInteger() has already ruled out fractions
    // and values outside the range, so the cast is well defined.
    if (v->is_number_float()) {
        return static_cast<std::int64_t>(v->get<double>());
    }
    return v->get<std::int64_t>();
}

std::optional<QString> PreferenceStore::stringValue(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    const Json* v = lookupLocked(key, isString);
    return v ? std::optional<QString>(QString::fromStdString(v->get_ref<const std::string&>()))
             : std::nullopt;
}

std::optional<QStringList> PreferenceStore::stringListValue(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    const Json* v = lookupLocked(key, isStringList);
    if (!v) {
        return std::nullopt;
    }
    QStringList list;
    for (const auto& element : *v) {
        list.append(QString::fromStdString(element.get_ref<const std::string&>()));
    }
    return list;
}

std::optional<PreferenceStore::Json> PreferenceStore::value(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    const Json* v = lookupLocked(key, isAny);
    return v ? std::optional<Json>(*v) : std::nullopt;
}

bool PreferenceStore::hasStoredValue(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    loadLocked();
    return m_values.contains(keyString(key));
}

PreferenceStore::Json PreferenceStore::storedValues() const {
    std::lock_guard lock(m_mutex);
    loadLocked();
    return m_values;
}

bool PreferenceStore::saveLocked() {
    StoreProblems& problems = StoreProblems::shared();
    constexpr auto kStore = StoreProblems::Store::preferences;
    // The move that failed while loading is tried again before anything is written. Until it
    // succeeds every save stops here, with the changes held in memory only.
    if (m_damaged) {
        if (!setAsideDamagedLocked()) {
            // Writing now would replace the file that could not be read.
            problems.saveFailed(kStore, m_filePath,
                                QStringLiteral("the file that could not be read could not be "
                                               "moved aside"));
            return false;
        }
        m_damaged = false;
    }
    // With no known file content this is false, so the first save writes even when the values are
    // an empty object. It also makes a retry harmless once another save has succeeded.
    if (holdsSavedLocked()) {
        // A value set to what it was: the file holds it already.
        problems.saved(kStore);
        return true;
    }
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QString error;
    if (!writeFileAtomically(m_filePath, json_coding::dumpPretty(m_values), &error)) {
        problems.saveFailed(kStore, m_filePath, error);
        return false;
    }
    // Updated only after a successful write. After a failure it still describes the old file, so
    // holdsSavedLocked() stays false and a later attempt writes again.
    m_savedValues = m_values;
    problems.saved(kStore);
    return true;
}

bool PreferenceStore::holdsSavedLocked() const {
    return m_savedValues && *m_savedValues == m_values;
}

bool PreferenceStore::setValue(std::string_view key, Json value) {
    // The nested braces form a list holding one key and value pair, which nlohmann::json turns
    // into an object with a single member.
    return setValues(Json{
        {keyString(key), std::move(value)}
    });
}

bool PreferenceStore::setValues(const Json& object) {
    if (!object.is_object()) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    loadLocked();
    bool changed = false;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The comparison is by value, and nlohmann::json treats the integer 1 and the float 1.0 as
        // equal, so setting 1.0 over a stored 1 keeps the integer and counts as no change.
        if (const auto stored = m_values.find(it.key());
            stored == m_values.end() || *stored != it.value()) {
            m_values[it.key()] = it.value();
            changed = true;
        }
    }
    // Nothing changed: nothing to write (a save that failed earlier is tried again by itself).
    return changed ? saveLocked() : holdsSavedLocked();
}

bool PreferenceStore::setBool(std::string_view key, bool value) {
    return setValue(key, value);
}

bool PreferenceStore::setDouble(std::string_view key, double value) {
    // JSON has no notation for NaN or infinity; the stored value stays as it was.
    if (!std::isfinite(value)) {
        return false;
    }
    return setValue(key, json_coding::number(value));
}

bool PreferenceStore::setInt(std::string_view key, std::int64_t value) {
    return setValue(key, value);
}

bool PreferenceStore::setString(std::string_view key, const QString& value) {
    return setValue(key, value.toStdString());
}

bool PreferenceStore::setStringList(std::string_view key, const QStringList& value) {
    Json array = Json::array();
    for (const QString& element : value) {
        array.push_back(element.toStdString());
    }
    return setValue(key, std::move(array));
}

bool PreferenceStore::remove(std::string_view key) {
    std::lock_guard lock(m_mutex);
    loadLocked();
    // Only stored values are erased, so afterwards reads of the key fall back to its registered
    // default. A key that is not stored needs no write.
    if (m_values.erase(keyString(key)) == 0) {
        return true;
    }
    return saveLocked();
}

// Registered defaults survive, while changes held only in memory are dropped. Nothing is read
// here: clearing m_loaded leaves that to the next access, which also works out m_damaged afresh.
void PreferenceStore::reload() {
    std::lock_guard lock(m_mutex);
    m_loaded = false;
    m_values = Json::object();
    m_savedValues.reset();
}
