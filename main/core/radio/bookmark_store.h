// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include "core/common/json_coding.h"
#include "core/common/save_retry.h"
#include "core/radio/demod_mode.h"

// One saved frequency.
struct Bookmark {
    QUuid id;
    QString name;
    double frequency = 0.0;  // Hz
    DemodMode mode;
    double bandwidth = 0.0;  // Hz

    friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

size_t qHash(const Bookmark& bookmark, size_t seed = 0) noexcept;

// {"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "name", "frequency", "mode", "bandwidth"}.
json_coding::Json toJson(const Bookmark& bookmark);
// All five keys are required; the id must be a UUID in the 8-4-4-4-12 form (either case).
// Throws json_coding::JsonDecodeError otherwise.
Bookmark bookmarkFromJson(const json_coding::Json& object);

// The user's bookmarks, kept in step with bookmarks.json (a compact JSON array in list order) in
// the support folder. Main thread only.
//
// A file read whole is not written back, and a save that would leave the file as it is writes
// nothing. Reading keeps every entry that decodes, wherever damage in the file lies (see
// json_coding::readRecordList). A file that is not exactly a JSON array, or that holds an
// entry that does not decode, is first moved aside to "bookmarks.json.damaged" (see
// setAsideDamaged) and the good entries are written back, so one bad entry never costs the others
// and nothing the user had is destroyed. A file that cannot be read at all (no permission, a folder
// in its place) is moved aside the same way, and the list starts empty. The set-aside file and
// failed saves are reported to StoreProblems::shared(); a failed save is tried again, whole, a
// little later (SaveRetry) and with the next change.
class BookmarkStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<Bookmark> items READ items WRITE setItems NOTIFY itemsChanged)

public:
    // Reads defaultFilePath().
    explicit BookmarkStore(QObject* parent = nullptr);
    // Reads and keeps the given file (tests, other folders).
    explicit BookmarkStore(QString filePath, QObject* parent = nullptr);

    const QList<Bookmark>& items() const { return m_items; }
    // Publishes the list as given (no sorting) and saves it.
    void setItems(QList<Bookmark> items);

    // Appends a bookmark with a new random id, publishes and saves; then sorts the list by
    // frequency (stable: equal frequencies keep the older first), publishes and saves again.
    void add(const QString& name, double frequency, DemodMode mode, double bandwidth);
    // Removes the bookmark with this id, if present, publishes and saves.
    void remove(const QUuid& id);
    // The first bookmark of this mode less than a hertz from `frequency` (one frequency, whatever
    // rounding a retune left in it); none when there is none.
    std::optional<Bookmark> bookmarkAt(double frequency, DemodMode mode) const;

    // AppPaths::support() + "/bookmarks.json".
    static QString defaultFilePath();
    QString filePath() const { return m_filePath; }
    // Where a damaged or unreadable file was moved at load; empty when none was.
    QString setAsidePath() const { return m_setAsidePath; }

Q_SIGNALS:
    void itemsChanged();

private:
    void load();
    void save();
    // The file's bytes for this list; none when a number in it has no JSON form.
    static std::optional<QByteArray> encoded(const QList<Bookmark>& items);

    QString m_filePath;
    QString m_setAsidePath;
    QList<Bookmark> m_items;
    // What the file holds, as read or last written; none when not known.
    std::optional<QByteArray> m_savedBytes;
    SaveRetry::Registration m_retry;
};
