// SPDX-License-Identifier: MIT
#include "core/share/spectrum_share_settings.h"

#include <QNetworkAccessManager>
#include <QUuid>

#include "core/common/http_address.h"
#include "core/common/json_coding.h"
#include "core/platform/preference_store.h"
#include "core/scanner/activity_log.h"
#include "core/share/maidenhead.h"
#include "core/share/spectrum_upload.h"

#ifndef SONDRELIX_MAP_ENDPOINT
// Holds the sharing choices in memory alongside their stored copies, and decides whether a summary
// goes out now. The constructor loads the stored values; a setter updates the member, then the
// store, then signals. uploadIfDue runs its refusals in order and builds the summary last. A
// started upload reports to finishUpload, which clears the m_uploading flag that blocks a second
// start.
#define SONDRELIX_MAP_ENDPOINT ""
#endif

namespace {

// Gives the form isContributor accepts, without braces and in lower case. A number stored in
// another form would be replaced at the next start.
QString newContributor() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// The number goes into every summary and, unquoted, into every CSV line: anything but the
// lower-case UUID form counts as missing.
bool isContributor(const QString& text) {
    // fromString also reads braces and capitals, so parsing alone is not enough: the text must
    // equal its own re-rendering. Text that cannot be parsed gives the null UUID.
    const QUuid id = QUuid::fromString(text);
    return !id.isNull() && id.toString(QUuid::WithoutBraces).toLower() == text;
}

Timestamp toTimestamp(const QDateTime& t) {
    return Timestamp{std::chrono::milliseconds{t.toMSecsSinceEpoch()}};
}

}  // namespace

SpectrumShareSettings::SpectrumShareSettings(QObject* parent)
    : SpectrumShareSettings(PreferenceStore::shared(), Environment{}, parent) {}

SpectrumShareSettings::SpectrumShareSettings(PreferenceStore& store, Environment env,
                                             QObject* parent)
    : QObject(parent), m_store(store), m_env(std::move(env)) {
    // The members are set directly, not through the setters, so loading writes nothing back and
    // emits nothing.
    m_enabled = m_store.boolValue(kEnabledKey).value_or(false);
    m_grid = m_store.stringValue(kGridKey).value_or(QString());
    m_precise = m_store.boolValue(kPreciseKey).value_or(false);
    m_antenna = m_store.stringValue(kAntennaKey).value_or(QString());
    if (const auto ids = m_store.stringListValue(kExcludedKey)) {
        m_excluded = std::set<QString>(ids->begin(), ids->end());
    }
    // With nothing stored, m_lastUpload stays empty and uploadIfDue has no interval to wait for.
    if (const auto seconds = m_store.doubleValue(kLastUploadKey)) {
        m_lastUpload = json_coding::dateFromReferenceSeconds(*seconds);
    }
    const auto stored = m_store.stringValue(kContributorKey);
    if (stored && isContributor(*stored)) {
        m_contributor = *stored;
    } else {
        m_contributor = newContributor();
        // Stored at once, or each start would appear as a new contributor.
        m_store.setString(kContributorKey, m_contributor);
    }
}

SpectrumShareSettings::~SpectrumShareSettings() = default;

void SpectrumShareSettings::setEnabled(bool on) {
    m_enabled = on;
    m_store.setBool(kEnabledKey, on);
    Q_EMIT enabledChanged();
}

void SpectrumShareSettings::setGrid(const QString& grid) {
    m_grid = grid;
    m_store.setString(kGridKey, grid);
    Q_EMIT gridChanged();
}

void SpectrumShareSettings::setPrecise(bool on) {
    m_precise = on;
    m_store.setBool(kPreciseKey, on);
    Q_EMIT preciseChanged();
}

void SpectrumShareSettings::setAntenna(const QString& antenna) {
    m_antenna = antenna;
    m_store.setString(kAntennaKey, antenna);
    Q_EMIT antennaChanged();
}

void SpectrumShareSettings::setExcludedBands(const std::set<QString>& ids) {
    m_excluded = ids;
    m_store.setStringList(kExcludedKey, QStringList(ids.begin(), ids.end()));
    Q_EMIT excludedBandsChanged();
}

void SpectrumShareSettings::resetContributor() {
    // An upload already started keeps the old number, because its JSON was rendered before the
    // request.
    m_contributor = newContributor();
    m_store.setString(kContributorKey, m_contributor);
    Q_EMIT contributorChanged();
}

QString SpectrumShareSettings::sharedGrid() const {
    const std::optional<QString> square = Maidenhead::normalise(m_grid);
    if (!square) {
        return {};
    }
    // The cut affects only what is shared; m_grid keeps the text as typed. An 8-character square
    // gives its first 6 characters when m_precise is off, and a shorter one is returned whole.
    return square->left(m_precise ? 8 : 6);
}

bool SpectrumShareSettings::gridValid() const {
    return Maidenhead::normalise(m_grid).has_value();
}

std::optional<QUrl> SpectrumShareSettings::defaultEndpoint() {
    // QStringLiteral needs a literal at compile time, so a build that sets the macro must include
    // the quotes.
    return parseHttpAddress(QStringLiteral(SONDRELIX_MAP_ENDPOINT));
}

std::optional<QUrl> SpectrumShareSettings::endpoint() const {
    if (const auto text = m_store.stringValue(kEndpointKey)) {
        if (const auto url = parseHttpAddress(*text)) {
            return url;
        }
    }
    return defaultEndpoint();
}

ShareChoices SpectrumShareSettings::choices() const {
    // Filled by position: three texts stand in a row, so a swap would still compile. Passing
    // sharedGrid() instead of m_grid keeps the uncut square out of the summary.
    return ShareChoices{m_excluded, m_contributor, sharedGrid(), m_antenna};
}

SpectrumShareSettings::Check SpectrumShareSettings::uploadIfDue(const ActivityLog& log,
                                                                bool force) {
    return uploadIfDue(SummarySource::of(log), force);
}

SpectrumShareSettings::Check SpectrumShareSettings::uploadIfDue(const SummarySource& log,
                                                                bool force) {
    // The order of the checks decides which answer is given when several apply. `force` skips only
    // the age check, so a forced call can still return off, gridInvalid, noEndpoint, busy or
    // nothingToSend.
    if (!m_enabled) {
        return Check::off;
    }
    if (!gridValid()) {
        return Check::gridInvalid;
    }
    const std::optional<QUrl> target = endpoint();
    if (!target) {
        return Check::noEndpoint;
    }
    if (m_uploading) {
        return Check::busy;
    }
    const QDateTime now = m_env.clock();
    if (!force && m_lastUpload) {
        // A last upload in the future (the clock was once set ahead) counts as due: waiting
        // for it would stop uploads for as long as the clock was wrong.
        const qint64 age = m_lastUpload->secsTo(now);
        // At an age of 604,799 seconds the answer is notDue; at 604,800 the check goes on.
        if (age >= 0 && age < kUploadIntervalS) {
            return Check::notDue;
        }
    }
    const SpectrumSummary summary =
        SpectrumExport::summary(log, choices(), toTimestamp(now), m_env.zone());
    if (!summary.hasContent()) {
        return Check::nothingToSend;
    }
    // Set before the request starts, so a second check in the same turn stops at "busy".
    m_uploading = true;
    Q_EMIT uploadingChanged();
    // finishUpload is the one place that clears m_uploading, so until the callback runs every
    // check that gets this far answers busy. The lambda holds a bare pointer to this object and
    // must not run after its destruction.
    SpectrumUpload::post(network(), *target, SpectrumExport::json(summary), m_env.uploadTimeoutMs,
                         this, [this](bool delivered) { finishUpload(delivered); });
    return Check::started;
}

void SpectrumShareSettings::finishUpload(bool delivered) {
    if (delivered) {
        // The clock is read again, so the seven days count from delivery, not from the start of
        // the request.
        m_lastUpload = m_env.clock();
        m_store.setDouble(kLastUploadKey, json_coding::secondsSinceReferenceDate(*m_lastUpload));
        Q_EMIT lastUploadChanged();
        if (m_lastError) {
            m_lastError.reset();
            Q_EMIT lastErrorChanged();
        }
    } else {
        // m_lastUpload stays as it was, so a failed attempt does not restart the seven days.
        m_lastError = kUploadFailed;
        Q_EMIT lastErrorChanged();
    }
    // Cleared after the outcome is stored, so a slot on uploadingChanged finds lastUpload and
    // lastError up to date.
    m_uploading = false;
    Q_EMIT uploadingChanged();
}

QNetworkAccessManager& SpectrumShareSettings::network() {
    if (m_env.network) {
        return *m_env.network;
    }
    if (!m_ownNetwork) {
        // Made at the first upload that needs it and then reused; the parent deletes it. A manager
        // given through the environment is borrowed and must outlive its use here.
        m_ownNetwork = new QNetworkAccessManager(this);
    }
    return *m_ownNetwork;
}
