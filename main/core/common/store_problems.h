// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <mutex>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>

// What a person needs to hear about the program's stores: a save that failed (the store keeps
// what it holds and writes it whole again with its next change), a file that could not be read in
// full and was moved aside, a file that could not be opened at all (no permission, a folder
// in its place) and was moved aside before anything replaced it, and a recording that stopped
// because its file could not be written. The stores report here from any thread; the window's
// alert banner takes the reports and shows them. Every report is also logged (category
// "sondrelix.stores").
//
// A failed save is reported once: more failures of the same store add nothing until one of its
// saves succeeds, which withdraws the report if it is still waiting and lets the next failure be
// reported again.
class StoreProblems : public QObject {
    Q_OBJECT

public:
    enum class Store {
        settings,
        preferences,
        bookmarks,
        stations,
        recordingMetadata,
        library,
        activity,
        recordings
    };
    static constexpr std::size_t kStoreCount = 8;
    enum class Kind { saveFailed, setAside, unreadable };
    Q_ENUM(Store)
    Q_ENUM(Kind)

    // What a damaged file still held, by the kind of record the person knows: how many were kept
    // of how many the file showed.
    enum class Records {
        recordings,
        bookmarks,
        channels,
        transmissions,
        bands,
        stations,
        transmitters
    };
    Q_ENUM(Records)
    struct Kept {
        Records records = Records::recordings;
        qsizetype kept = 0;
        qsizetype of = 0;

        friend bool operator==(const Kept&, const Kept&) = default;
    };

    struct Report {
        Kind kind = Kind::saveFailed;
        Store store = Store::settings;
        // saveFailed: the file that could not be written (recordings: their folder); setAside and
        // unreadable: where the file now is.
        QString path;
        // saveFailed and unreadable: why, in the system's words (recordings: the whole text a
        // person reads).
        QString reason;
        // setAside, from the stores that read a damaged file record by record: what it kept of
        // each kind of record (none from the others).
        std::vector<Kept> kept = {};

        friend bool operator==(const Report&, const Report&) = default;
    };

    explicit StoreProblems(QObject* parent = nullptr);

    // The process's reporter, living on the application's main thread.
    static StoreProblems& shared();

    // Any thread.
    void saveFailed(Store store, const QString& path, const QString& reason);
    void saved(Store store);
    void setAside(Store store, const QString& asidePath, std::vector<Kept> kept = {});
    void unreadable(Store store, const QString& asidePath, const QString& reason);
    // A recording stopped because a file of it could not be written, into `folder`; `text` says
    // why and what was kept. Nothing tries it again, so every one is reported (as a saveFailed
    // of Store::recordings) and none is withdrawn.
    void recordingStopped(const QString& folder, const QString& text);

    // Whether the last save of `store` failed. Any thread.
    bool isFailing(Store store) const;
    // The last failed save of `store` (its file and why), while its saves fail. Any thread.
    std::optional<Report> failure(Store store) const;
    // The reports not taken yet, oldest first; taking empties the list. Any thread.
    std::vector<Report> takePending();

Q_SIGNALS:
    // Queued to this object's thread (never emitted inside a report): reports wait in
    // takePending().
    void reported();
    // Queued the same way: a store whose save had failed saved again.
    void recovered(StoreProblems::Store store);
    // Queued the same way, for every failed save of a store (not only the one reported).
    void failed(StoreProblems::Store store);

private:
    void announce(bool added, std::optional<Store> recoveredStore,
                  std::optional<Store> failedStore = std::nullopt);

    mutable std::mutex m_mutex;
    std::array<std::optional<Report>, kStoreCount> m_failing{};
    std::vector<Report> m_pending;
};
