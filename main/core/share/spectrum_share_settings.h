// SPDX-License-Identifier: MIT
#pragma once

// The user's choices for the spectrum map and the state of its weekly upload: whether to
// contribute, the grid square and how precisely it is shared, an antenna description, the bands
// never to share, the anonymous contributor number and the map server's address. Every choice is
// stored in the typed preference store the moment it is assigned (also when it is assigned the
// value it already has). One instance for the application's run, on the main thread.
//
// There is no built-in map server unless the build names one (SONDRELIX_MAP_ENDPOINT): without
// one, or the "share.endpoint" preference, export works and nothing is ever sent.

#include <functional>
#include <optional>
#include <set>
#include <string_view>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QUrl>

#include "core/share/spectrum_export.h"
#include "core/share/spectrum_upload.h"

class ActivityLog;
class PreferenceStore;
class QNetworkAccessManager;

// Clock, time zone and network of the share settings; the defaults are the system's.
struct ShareEnvironment {
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
    std::function<QTimeZone()> zone = [] { return QTimeZone::systemTimeZone(); };
    QNetworkAccessManager* network = nullptr;  // one of the settings' own when not given
    int uploadTimeoutMs = SpectrumUpload::kTimeoutMs;
};

class SpectrumShareSettings : public QObject {
    Q_OBJECT

public:
    static constexpr std::string_view kEnabledKey = "share.enabled";
    static constexpr std::string_view kGridKey = "share.grid";
    static constexpr std::string_view kPreciseKey = "share.precise";
    static constexpr std::string_view kAntennaKey = "share.antenna";
    static constexpr std::string_view kExcludedKey = "share.excluded";
    static constexpr std::string_view kContributorKey = "share.contributor";
    static constexpr std::string_view kLastUploadKey = "share.lastUpload";  // seconds since 2001
    static constexpr std::string_view kEndpointKey = "share.endpoint";      // read, never written

    static constexpr qint64 kUploadIntervalS = 604'800;  // 7 days
    static inline const QString kUploadFailed =
        QStringLiteral("Couldn't reach the map server. Sondrelix will try again later.");

    using Environment = ShareEnvironment;

    // Why an upload check did or did not start an upload.
    enum class Check { started, off, gridInvalid, noEndpoint, busy, notDue, nothingToSend };

    // Reads the preferences (wrongly typed values read as missing) and makes and stores a
    // contributor number when none is stored.
    explicit SpectrumShareSettings(PreferenceStore& store, Environment env = {},
                                   QObject* parent = nullptr);
    // On the application's preference store.
    explicit SpectrumShareSettings(QObject* parent = nullptr);
    ~SpectrumShareSettings() override;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    // As typed, not normalised.
    QString grid() const { return m_grid; }
    void setGrid(const QString& grid);
    bool precise() const { return m_precise; }
    void setPrecise(bool on);
    QString antenna() const { return m_antenna; }
    void setAntenna(const QString& antenna);
    const std::set<QString>& excludedBands() const { return m_excluded; }
    void setExcludedBands(const std::set<QString>& ids);

    // A lower-case UUID; the same in every summary until resetContributor().
    QString contributor() const { return m_contributor; }
    void resetContributor();

    std::optional<QDateTime> lastUpload() const { return m_lastUpload; }
    std::optional<QString> lastError() const { return m_lastError; }
    bool uploading() const { return m_uploading; }

    // The canonical square cut to 8 characters when precise, else to 6; empty when invalid.
    QString sharedGrid() const;
    bool gridValid() const;
    bool ready() const { return m_enabled && gridValid(); }

    // "share.endpoint" when it is an http or https address with a host, else the build's map
    // server, else none. Read again on every call.
    std::optional<QUrl> endpoint() const;
    static std::optional<QUrl> defaultEndpoint();

    // What the summary builder reads.
    ShareChoices choices() const;

    // The upload check: sends the summary when sharing is on with a valid square and a map
    // server, no upload is running, the last success is at least 7 days old (or lies in the
    // future, as after a clock that was once set ahead) unless `force`, and the summary holds at
    // least one band or channel. The upload finishes later; its outcome lands in lastUpload and
    // lastError.
    Check uploadIfDue(const ActivityLog& log, bool force);
    Check uploadIfDue(const SummarySource& log, bool force);

Q_SIGNALS:
    void enabledChanged();
    void gridChanged();
    void preciseChanged();
    void antennaChanged();
    void excludedBandsChanged();
    void contributorChanged();
    void lastUploadChanged();
    void lastErrorChanged();
    void uploadingChanged();

private:
    void finishUpload(bool delivered);
    QNetworkAccessManager& network();

    PreferenceStore& m_store;
    Environment m_env;
    QNetworkAccessManager* m_ownNetwork = nullptr;
    bool m_enabled = false;
    QString m_grid;
    bool m_precise = false;
    QString m_antenna;
    std::set<QString> m_excluded;
    QString m_contributor;
    std::optional<QDateTime> m_lastUpload;
    std::optional<QString> m_lastError;
    bool m_uploading = false;
};
