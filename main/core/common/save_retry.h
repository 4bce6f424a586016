// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include <QObject>

#include "core/common/store_problems.h"

class QTimer;

// Saves a store again a little after a failed save, rather than only with its next change, and
// every failing store at once before the program quits: a change made while the disk was full is
// then kept once there is room again, even when no other change follows.
//
// Each store registers how it saves itself again; the registration lasts as long as the returned
// handle. A failed save (reported to StoreProblems::shared()) starts a wait of kWait for that
// store, unless one is under way, so a store keeps trying at that pace for as long as its saves
// fail: room made on the disk is used within a few seconds, whenever it comes. A save that
// succeeds ends it. The saves run on the main thread; a failing one costs an encoding of the
// store and a write that stops at once.
class SaveRetry : public QObject {
    Q_OBJECT

public:
    // Writes the store whole again. With `wait`, a store that writes on a thread of its own
    // returns only once that write succeeded or failed.
    using SaveAgain = std::function<void(bool wait)>;

    class Registration {
    public:
        Registration() = default;
        Registration(Registration&& other) noexcept;
        Registration& operator=(Registration&& other) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration();

    private:
        friend class SaveRetry;
        explicit Registration(int id) : m_id(id) {}
        int m_id = 0;
    };

    static constexpr std::chrono::milliseconds kWait{5000};

    // The process's retry, living on the application's main thread.
    static SaveRetry& shared();

    // Any thread.
    [[nodiscard]] Registration add(StoreProblems::Store store, SaveAgain saveAgain);

    // Main thread. Every store whose last save failed saves again now, waiting for writes made
    // on other threads; returns the stores whose save still fails, in StoreProblems::Store order.
    // `before`, when given, is told each store before it saves.
    std::vector<StoreProblems::Store> saveFailingNow(
        const std::function<void(StoreProblems::Store)>& before = {});

    // Tests wait less.
    void setWait(std::chrono::milliseconds wait);

private:
    SaveRetry();

    void failed(StoreProblems::Store store);
    void recovered(StoreProblems::Store store);
    void saveAgain(StoreProblems::Store store, bool wait);
    void remove(int id);

    struct Entry {
        int id = 0;
        StoreProblems::Store store{};
        SaveAgain saveAgain;
    };

    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    int m_nextId = 1;
    std::chrono::milliseconds m_wait = kWait;
    // Main thread only.
    std::array<QTimer*, StoreProblems::kStoreCount> m_timers{};
};
