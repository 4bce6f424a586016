// SPDX-License-Identifier: MIT
#pragma once

// Every store of the program, opened on a file of the test's choosing, behind one small
// interface: a numbered change that the store saves at once, and the number of the last change it
// holds. The condition tests run one table over all of them.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "core/common/atomic_file.h"
#include "core/common/store_problems.h"
#include "core/library/library.h"
#include "core/library/library_file.h"
#include "core/library/sigmf_writer.h"
#include "core/platform/notifier.h"
#include "core/platform/preference_store.h"
#include "core/radio/bookmark_store.h"
#include "core/radio/radio_settings.h"
#include "core/scanner/activity_log.h"
#include "core/station/file_token_vault.h"
#include "core/station/station_store.h"

namespace storetest {

inline QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "store-conditions-test";
    static char* argv[] = {name, nullptr};
    static auto* instance = new QCoreApplication(argc, argv);
    return *instance;
}

class OpenStore {
public:
    virtual ~OpenStore() = default;
    // The n-th change (n >= 0), saved at once.
    virtual void change(int n) = 0;
    // The number of the last change the store holds; none when it holds none.
    virtual std::optional<int> last() const = 0;
};

struct StoreKind {
    const char* name;
    StoreProblems::Store store;
    const char* fileName;  // the store's file in the folder it is opened in
    std::function<std::unique_ptr<OpenStore>(const QString& path)> open;
};

namespace detail {

constexpr double kBaseHz = 150'000'000;
constexpr double kStepHz = 12'500;

inline std::optional<int> changeAt(double hz) {
    if (hz < kBaseHz) {
        return std::nullopt;
    }
    return static_cast<int>((hz - kBaseHz) / kStepHz + 0.5);
}

inline double hzOf(int n) {
    return kBaseHz + n * kStepHz;
}

class Settings final : public OpenStore {
public:
    explicit Settings(QString path) : m_path(std::move(path)), m_loaded(::Settings::load(m_path)) {}
    void change(int n) override {
        ::Settings settings = m_loaded.value_or(::Settings{});
        settings.frequency = hzOf(n);
        settings.save(m_path);
        m_loaded = settings;
    }
    std::optional<int> last() const override {
        return m_loaded ? changeAt(m_loaded->frequency) : std::nullopt;
    }

private:
    QString m_path;
    std::optional<::Settings> m_loaded;
};

class Preferences final : public OpenStore {
public:
    explicit Preferences(const QString& path) : m_store(path) {}
    void change(int n) override { m_store.setInt("change", n); }
    std::optional<int> last() const override {
        const auto n = m_store.intValue("change");
        return n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
    }

private:
    PreferenceStore m_store;
};

class Bookmarks final : public OpenStore {
public:
    explicit Bookmarks(const QString& path) : m_store(path) {}
    void change(int n) override {
        m_store.add(QStringLiteral("Channel %1").arg(n), hzOf(n), DemodMode::nfm, 12'500);
    }
    std::optional<int> last() const override {
        std::optional<int> last;
        for (const Bookmark& b : m_store.items()) {
            last = std::max(last.value_or(-1), changeAt(b.frequency).value_or(-1));
        }
        return last;
    }

private:
    BookmarkStore m_store;
};

// The stations' file name is fixed: the store is opened on the folder. The debug station
// (SONDRELIX_DEBUG_STATION, which the test sets) is there to rename when nothing else is.
class Stations final : public OpenStore {
public:
    explicit Stations(const QString& path)
        : m_preferences(qEnvironmentVariable("HOME") + QStringLiteral("/station-prefs.json")) {
        StationStore::Setup setup;
        setup.preferences = &m_preferences;
        setup.supportFolder = QFileInfo(path).absolutePath();
        setup.tokens = std::make_unique<FileTokenVault>(setup.supportFolder);
        setup.discovery = false;
        m_store = std::make_unique<StationStore>(std::move(setup));
    }
    void change(int n) override {
        m_store->rename(m_store->stations().constFirst(), QStringLiteral("Mast %1").arg(n));
    }
    std::optional<int> last() const override {
        for (const PairedStation& s : m_store->stations()) {
            if (s.name.startsWith(QStringLiteral("Mast "))) {
                return s.name.mid(5).toInt();
            }
        }
        return std::nullopt;
    }

private:
    PreferenceStore m_preferences;
    std::unique_ptr<StationStore> m_store;
};

class Recordings final : public OpenStore {
public:
    explicit Recordings(const QString& path) : m_library(path, false) {}
    void change(int n) override {
        Recording r;
        r.kind = Recording::Kind::audio;
        r.fileName = QStringLiteral("clip %1.wav").arg(n);
        r.title = QStringLiteral("Marine %1").arg(n);
        r.frequency = hzOf(n);
        r.mode = DemodMode::nfm;
        r.started = QDateTime(QDate(2025, 3, 1), QTime(18, 4, 5), Qt::UTC);
        r.duration = 4;
        r.bytes = 1'000;
        r.sampleRate = 48'000;
        m_library.add(r);
        m_library.flush();
    }
    std::optional<int> last() const override {
        std::optional<int> last;
        for (const Recording& r : m_library.items()) {
            last = std::max(last.value_or(-1), changeAt(r.frequency).value_or(-1));
        }
        return last;
    }

private:
    Library m_library;
};

class QuietNotifier : public Notifier {
public:
    void requestPermission() override {}
    void post(const QString&, const QString&, double) override {}
};

class Activity final : public OpenStore {
public:
    explicit Activity(const QString& path)
        : m_log(path, ActivityEnvironment{}, std::make_unique<QuietNotifier>()) {}
    void change(int n) override {
        SweepReport sweep;
        sweep.date = systemNow();
        sweep.duration = 5;
        SweepReport::Heard heard;
        heard.frequency = hzOf(n);
        heard.presetID = QStringLiteral("marine");
        heard.mode = DemodMode::nfm;
        heard.snrDB = 25;
        heard.channelSNR = 17;
        heard.bandwidth = 11'000;
        sweep.heard = {heard};
        m_log.record(sweep);
        m_log.save();
    }
    std::optional<int> last() const override {
        std::optional<int> last;
        for (const auto& [hz, channel] : m_log.channels()) {
            last = std::max(last.value_or(-1), changeAt(hz).value_or(-1));
        }
        return last;
    }

private:
    ActivityLog m_log;
};

// The metadata of one band recording, written again with every change: it has no state to
// open, so what it holds is read from the file.
class RecordingMetadata final : public OpenStore {
public:
    explicit RecordingMetadata(const QString& path)
        : m_data(path.chopped(4) + QStringLiteral("data")) {}
    void change(int n) override {
        SigMF::writeMeta(m_data, 2'400'000, hzOf(n), QDateTime::currentDateTimeUtc());
    }
    std::optional<int> last() const override {
        QFile file(SigMF::metaPath(m_data));
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        const QByteArray text = file.readAll();
        for (int n = 64; n >= 0; --n) {
            const QByteArray hz = QByteArray::number(static_cast<qint64>(hzOf(n)));
            if (text.contains("\"core:frequency\": " + hz)) {
                return n;
            }
        }
        return std::nullopt;
    }

private:
    QString m_data;
};

template <typename T>
std::unique_ptr<OpenStore> make(const QString& path) {
    return std::make_unique<T>(path);
}

}  // namespace detail

// The stores that read their file back; `withMetadata` adds the band recordings' metadata, which
// is only ever written.
inline std::vector<StoreKind> everyStore(bool withMetadata) {
    using Store = StoreProblems::Store;
    std::vector<StoreKind> kinds = {
        {"radio settings", Store::settings,    "settings.json",    &detail::make<detail::Settings>   },
        {"preferences",    Store::preferences, "preferences.json", &detail::make<detail::Preferences>},
        {"bookmarks",      Store::bookmarks,   "bookmarks.json",   &detail::make<detail::Bookmarks>  },
        {"stations",       Store::stations,    "stations.json",    &detail::make<detail::Stations>   },
        {"library",        Store::library,     "library.json",     &detail::make<detail::Recordings> },
        {"activity log",   Store::activity,    "activity.json",    &detail::make<detail::Activity>   },
    };
    if (withMetadata) {
        kinds.push_back({"band recording metadata", Store::recordingMetadata, "band.sigmf-meta",
                         &detail::make<detail::RecordingMetadata>});
    }
    return kinds;
}

// The store's file in a folder of its own under `base` ("<base>/<file name><suffix>/<file
// name>"), the folder made; empty when it could not be.
inline QString fileInOwnFolder(const QString& base, const StoreKind& kind, const QString& suffix) {
    const QString folder = base + QLatin1Char('/') + QLatin1String(kind.fileName) + suffix;
    if (!QDir().mkpath(folder)) {
        return QString();
    }
    return folder + QLatin1Char('/') + QLatin1String(kind.fileName);
}

// Opens the store on `path`, makes change `n` and closes it again: what it saved.
inline std::optional<QByteArray> savedChange(const StoreKind& kind, const QString& path, int n) {
    kind.open(path)->change(n);
    return readWholeFile(path);
}

// The store opened on a file it cannot use, then given change 1: what it held when it opened, and
// the reports it made while opening.
struct Reopened {
    std::optional<int> held;
    std::vector<StoreProblems::Report> reports;
};
inline Reopened reopenAndChange(const StoreKind& kind, const QString& path) {
    const std::unique_ptr<OpenStore> store = kind.open(path);
    Reopened reopened{store->last(), StoreProblems::shared().takePending()};
    store->change(1);
    return reopened;
}

}  // namespace storetest
