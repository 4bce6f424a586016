// SPDX-License-Identifier: MIT
#include "core/common/store_problems.h"

#include <algorithm>
#include <utility>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStringList>

#include "core/common/queued_call.h"

namespace {

Q_LOGGING_CATEGORY(lcStores, "sondrelix.stores")

static_assert(static_cast<std::size_t>(StoreProblems::Store::recordings) + 1
              == StoreProblems::kStoreCount);

// The assertion above ties the last enumerator to kStoreCount, so each named store has a slot in
// m_failing. A store added after the last one must change both.
std::size_t indexOf(StoreProblems::Store store) {
    return static_cast<std::size_t>(store);
}

// These names appear in log lines only. The switch has no default label, which lets the compiler
// warn about an enumerator without a name; the return after it serves values outside the enum.
const char* nameOf(StoreProblems::Store store) {
    switch (store) {
        case StoreProblems::Store::settings:
            return "radio settings";
        case StoreProblems::Store::preferences:
            return "preferences";
        case StoreProblems::Store::bookmarks:
            return "bookmarks";
        case StoreProblems::Store::stations:
            return "paired stations";
        case StoreProblems::Store::recordingMetadata:
            return "band recording metadata";
        case StoreProblems::Store::library:
            return "recordings library";
        case StoreProblems::Store::activity:
            return "activity log";
        case StoreProblems::Store::recordings:
            return "recordings";
    }
    return "store";
}

// The plural nouns complete the phrase built in setAside(), such as "12 of 15 bookmarks".
const char* nameOf(StoreProblems::Records records) {
    switch (records) {
        case StoreProblems::Records::recordings:
            return "recordings";
        case StoreProblems::Records::bookmarks:
            return "bookmarks";
        case StoreProblems::Records::channels:
            return "channels";
        case StoreProblems::Records::transmissions:
            return "transmissions";
        case StoreProblems::Records::bands:
            return "bands";
        case StoreProblems::Records::stations:
            return "stations";
        case StoreProblems::Records::transmitters:
            return "transmitters";
    }
    return "records";
}

}  // namespace

StoreProblems::StoreProblems(QObject* parent) : QObject(parent) {}

StoreProblems& StoreProblems::shared() {
    // Created on first use and never deleted, so stores can still report while the process shuts
    // down. Without an application object it stays on the thread that made it.
    static StoreProblems* const problems = [] {
        auto* made = new StoreProblems;
        // The banner listens on the main thread, whichever thread reported first.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            made->moveToThread(app->thread());
        }
        return made;
    }();
    return *problems;
}

void StoreProblems::saveFailed(Store store, const QString& path, const QString& reason) {
    {
        std::lock_guard lock(m_mutex);
        const Report report{Kind::saveFailed, store, path, reason};
        // The newest path and reason replace the old ones either way, so failure() gives the
        // latest cause. The previous value tells whether this is the first failure: three in a row
        // leave one pending report and one warning, but send the failed signal three times, which
        // SaveRetry needs to start its next wait.
        if (std::exchange(m_failing[indexOf(store)], report)) {
            qCDebug(lcStores).noquote()
                << nameOf(store) << "still not saved to" << path << "-" << reason;
            // Announcing under the lock is fine because it only queues a call; no listener runs
            // here.
            announce(false, std::nullopt, store);
            return;
        }
        m_pending.push_back(report);
    }
    qCWarning(lcStores).noquote() << nameOf(store) << "not saved to" << path << "-" << reason
                                  << "(tried again shortly)";
    announce(true, std::nullopt, store);
}

void StoreProblems::saved(Store store) {
    {
        std::lock_guard lock(m_mutex);
        // A store that was not failing leaves at once, so ordinary successful saves cost a lock
        // and send no signal or log line.
        if (!std::exchange(m_failing[indexOf(store)], std::nullopt)) {
            return;
        }
        // Only the failed save is withdrawn. A report that a file of the same store was set aside
        // or unreadable still stands. If the failure was already taken, nothing is left to erase,
        // and the recovered signal tells listeners instead.
        std::erase_if(m_pending, [store](const Report& r) {
            return r.kind == Kind::saveFailed && r.store == store;
        });
    }
    qCInfo(lcStores).noquote() << nameOf(store) << "saved again";
    announce(false, store);
}

void StoreProblems::setAside(Store store, const QString& asidePath, std::vector<Kept> kept) {
    // The log text is built first because the counts are moved into the report below.
    QStringList held;
    for (const Kept& k : kept) {
        held.append(QStringLiteral("%1 of %2 %3")
                        .arg(k.kept)
                        .arg(k.of)
                        .arg(QLatin1String(nameOf(k.records))));
    }
    {
        std::lock_guard lock(m_mutex);
        // m_failing is left alone: a damaged file says nothing about whether the store can save,
        // so no retry starts.
        m_pending.push_back(Report{Kind::setAside, store, asidePath, QString(), std::move(kept)});
    }
    // Stores that give no counts get the shorter message, without an empty list in the middle.
    if (held.isEmpty()) {
        qCWarning(lcStores).noquote()
            << nameOf(store) << "could not be read in full; the damaged file was kept as"
            << asidePath;
    } else {
        qCWarning(lcStores).noquote()
            << nameOf(store) << "could not be read in full; kept" << held.join(QStringLiteral(", "))
            << "and the damaged file as" << asidePath;
    }
    announce(true, std::nullopt);
}

void StoreProblems::unreadable(Store store, const QString& asidePath, const QString& reason) {
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(Report{Kind::unreadable, store, asidePath, reason});
    }
    qCWarning(lcStores).noquote() << nameOf(store) << "could not be read -" << reason
                                  << "- the file was kept as" << asidePath;
    announce(true, std::nullopt);
}

// Goes straight to the pending list and bypasses m_failing, so a second stopped recording is not
// taken for a repeat of the first. isFailing() does not change and no failed signal is sent, so
// SaveRetry does not act on it.
void StoreProblems::recordingStopped(const QString& folder, const QString& text) {
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(Report{Kind::saveFailed, Store::recordings, folder, text});
    }
    qCWarning(lcStores).noquote() << "a recording stopped:" << text;
    announce(true, std::nullopt);
}

bool StoreProblems::isFailing(Store store) const {
    // The answer is a snapshot: another thread may report a failure or a success as soon as the
    // lock is released.
    std::lock_guard lock(m_mutex);
    return m_failing[indexOf(store)].has_value();
}

std::optional<StoreProblems::Report> StoreProblems::failure(Store store) const {
    std::lock_guard lock(m_mutex);
    // Returns a copy made under the lock, so the caller never holds a reference into guarded
    // state.
    return m_failing[indexOf(store)];
}

std::vector<StoreProblems::Report> StoreProblems::takePending() {
    std::lock_guard lock(m_mutex);
    // Reading and emptying are one step under the lock, so a report arriving from another thread
    // is neither lost nor handed out twice.
    return std::exchange(m_pending, {});
}

// Callers change the lists before announcing, so a listener finds the new state when the signal
// arrives. It may also find less: if a save succeeds before the queued call runs, reported() can
// arrive with its report already withdrawn.
void StoreProblems::announce(bool added, std::optional<Store> recoveredStore,
                             std::optional<Store> failedStore) {
    // Always through the event queue: a store may report while it holds its own lock or in the
    // middle of a change, and whatever shows the report must not run inside that.
    queuedCall(this, [this, added, recoveredStore, failedStore] {
        if (recoveredStore) {
            Q_EMIT recovered(*recoveredStore);
        }
        if (failedStore) {
            Q_EMIT failed(*failedStore);
        }
        if (added) {
            Q_EMIT reported();
        }
    });
}
