// SPDX-License-Identifier: MIT
#pragma once

// The activity log: what the band scanner has heard, by channel, band and hour of the week, the
// FM broadcast stations, the transmitter fingerprints, and the watched channels with their
// alerts. One instance for the application's run, on the main thread; sweeps arrive as
// main-thread tasks. Stored whole and atomically in activity.json.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimeZone>

#include "core/common/save_retry.h"
#include "core/scanner/activity_records.h"
#include "core/scanner/scan_records.h"
#include "core/scanner/transmitter_book.h"

class Notifier;
struct ActivityStored;

// Clock, time zone and id source of the activity log; the defaults are the system's.
struct ActivityEnvironment {
    WallClock clock = &systemNow;
    QTimeZone zone = QTimeZone::systemTimeZone();
    IdSource newId = &QUuid::createUuid;
};

class ActivityLog : public QObject {
    Q_OBJECT

public:
    static constexpr double kJoinGapS = 8;
    static constexpr double kKeepTransmissionsS = 604800;  // 7 days
    static constexpr int kMaxChannels = 600;
    static constexpr double kMaxSweepS = 30;          // a sweep counts for at most this long
    static constexpr double kSaveIntervalS = 60;      // sweep-driven saves at most this often
    static constexpr double kMinObservedS = 30;       // a profile slot needs this much observation
    static constexpr double kNamingRadiusHz = 60000;  // RDS names reach stations nearer than this
    static inline const QString kAllBands = QStringLiteral("*");

    using Environment = ActivityEnvironment;
    using Station = ActivityStation;

    // Profiles: 168 (or 24) optional fractions of busy over observed time.
    using Profile = std::vector<std::optional<double>>;
    struct HourValue {
        int hour = 0;
        double value = 0;
        friend bool operator==(const HourValue&, const HourValue&) = default;
    };

    // Loads the file at path (see defaultPath). A file that cannot be opened (no permission, a
    // folder in its place) or decoded whole is moved aside (setAsideDamaged) so the next save
    // cannot destroy it, and reported to StoreProblems::shared() with what was kept. The log starts
    // with every whole record of a file that did not decode whole (decodeActivityInPart), written
    // back at once, and empty when the file could not be opened.
    // notifier: where alerts are posted (a desktop Notifier when not given).
    explicit ActivityLog(const QString& path, Environment env = {},
                         std::unique_ptr<Notifier> notifier = nullptr, QObject* parent = nullptr);
    ~ActivityLog() override;

    // SONDRELIX_ACTIVITY_FILE when set, otherwise activity.json in the application folder.
    static QString defaultPath();

    const std::map<double, ChannelActivity>& channels() const { return m_channels; }
    const std::map<QString, BandActivity>& bands() const { return m_bands; }
    const std::map<double, ActivityStation>& stations() const { return m_stations; }
    const TransmitterBook& transmitters() const { return m_transmitters; }
    const std::optional<ChannelActivity>& lastAlert() const { return m_lastAlert; }
    std::optional<Timestamp> lastSweep() const { return m_lastSweep; }
    bool hasUnsavedChanges() const { return m_dirty; }
    QString path() const { return m_path; }
    // The file moved aside at load, if any.
    QString setAsidePath() const { return m_setAsidePath; }

    // What a clicked channel notification does with its channel.
    std::function<void(const ChannelActivity&)> onOpenChannel;

    // Folds one finished sweep into the log.
    void record(const SweepReport& report);

    // Writes the log when it has unsaved changes; a failed write keeps them marked unsaved and
    // is reported to StoreProblems::shared() (once, until a save succeeds). Returns false when a
    // write was needed and failed.
    bool save();

    // Queries.
    Profile profileForChannel(double frequency) const;
    Profile profileForBands(const std::optional<std::set<QString>>& bands) const;
    double scannedSeconds(const std::optional<std::set<QString>>& bands) const;
    static std::vector<HourValue> busiest(const Profile& profile, int top);
    static Profile byHourOfDay(const Profile& profile);
    std::vector<ChannelActivity> suggestions(int limit = 12) const;

    // A station name decoded over RDS while listening on `frequency`. It names the nearest
    // station within 60 kHz; with none that near, the log takes the station in under that name,
    // on its broadcast channel, heard now, without an SNR until a sweep measures one. Marks the
    // log changed, no save.
    void nameStation(double frequency, const QString& name);

    // Edits; each saves at once.
    void forget(double frequency);
    void renameTransmitter(const QUuid& id, const std::optional<QString>& name);
    void forgetTransmitter(const QUuid& id);
    void clear();
    void setAlert(bool on, double frequency);

Q_SIGNALS:
    void channelsChanged();
    void bandsChanged();
    void stationsChanged();
    void transmittersChanged();
    void lastAlertChanged();

private:
    void load();
    void adopt(ActivityStored stored);
    void prune();
    void raiseAlert(const ChannelActivity& channel);
    double score(const ChannelActivity& c, Timestamp now) const;
    void openChannel(double frequency);

    QString m_path;
    QString m_setAsidePath;
    Environment m_env;
    std::map<double, ChannelActivity> m_channels;
    std::map<QString, BandActivity> m_bands;
    std::map<double, ActivityStation> m_stations;
    TransmitterBook m_transmitters;
    std::optional<Timestamp> m_lastSweep;
    std::optional<ChannelActivity> m_lastAlert;
    Timestamp m_lastSave{};
    bool m_dirty = false;
    std::unique_ptr<Notifier> m_notifier;
    SaveRetry::Registration m_retry;
};
