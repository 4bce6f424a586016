// SPDX-License-Identifier: MIT
#include "core/scanner/activity_log.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QDir>
#include <QPointer>

#include "core/common/atomic_file.h"
#include "core/common/formatters.h"
#include "core/common/store_problems.h"
#include "core/platform/app_paths.h"
#include "core/platform/notifier.h"
#include "core/radio/presets.h"
#include "core/scanner/activity_file.h"
#include "core/scanner/week_hour.h"

namespace {

// Keeps a log of what sweeps hear: each report is folded into channels, bands, stations and
// transmitters, with time on the air added up by hour of the week. The queries divide those hours
// by the hours observed to give profiles, and rank channels for suggestions. The constructor loads
// the stored log, and a file that does not decode is moved aside before recovered records are
// written back. Changes set m_dirty, without which save() does nothing; sweeps save at intervals
// after pruning, while forgetting, renaming a transmitter, clearing and switching alerts save at
// once.
std::vector<double> zeroWeek() {
    return std::vector<double>(WeekHour::kCount, 0.0);
}

bool isFiniteNumber(double v) {
    return std::isfinite(v);
}

// The seconds field is not tested here, because record() replaces a value that is not above zero,
// NaN included, and caps a large one.
bool isFinite(const SweepReport::Heard& h) {
    return isFiniteNumber(h.frequency) && isFiniteNumber(h.snrDB) && isFiniteNumber(h.offsetHz)
           && isFiniteNumber(h.channelSNR) && isFiniteNumber(h.bandwidth);
}

// Index into a week array that may have been read short from an old file.
double& slotOf(std::vector<double>& week, int hour) {
    // Growing first makes the reference valid for hours from 0 to WeekHour::kCount - 1; the hours
    // that were lacking start at zero.
    if (week.size() < static_cast<size_t>(WeekHour::kCount)) {
        week.resize(WeekHour::kCount, 0.0);
    }
    return week[static_cast<size_t>(hour)];
}

// Reads without growing the vector, so the const queries can use it; an hour beyond a short week
// counts as 0 seconds.
double slotValue(const std::vector<double>& week, int hour) {
    return static_cast<size_t>(hour) < week.size() ? week[static_cast<size_t>(hour)] : 0.0;
}

}  // namespace

ActivityLog::ActivityLog(const QString& path, Environment env, std::unique_ptr<Notifier> notifier,
                         QObject* parent)
    : QObject(parent), m_path(path), m_env(std::move(env)), m_notifier(std::move(notifier)) {
    // The fallbacks must be in place before load(), which may save and so call the clock.
    if (!m_env.clock) {
        m_env.clock = &systemNow;
    }
    if (!m_env.newId) {
        m_env.newId = &QUuid::createUuid;
    }
    if (!m_notifier) {
        m_notifier = std::make_unique<Notifier>();
    }
    // The interval for periodic saves counts from start-up, so the first sweep does not trigger a
    // save by itself.
    m_lastSave = m_env.clock();
    load();
    m_retry = SaveRetry::shared().add(StoreProblems::Store::activity, [this](bool) { save(); });
    // QPointer turns null when the log is destroyed, so a notification opened after that does
    // nothing instead of calling into a dead object.
    QPointer<ActivityLog> self(this);
    m_notifier->onOpen = [self](double frequency) {
        if (self) {
            self->openChannel(frequency);
        }
    };
}

ActivityLog::~ActivityLog() = default;

QString ActivityLog::defaultPath() {
    const QByteArray env = qgetenv("SONDRELIX_ACTIVITY_FILE");
    // A variable that is set but empty still wins over the support folder. It gives an empty path,
    // with which load() starts an empty log.
    if (qEnvironmentVariableIsSet("SONDRELIX_ACTIVITY_FILE")) {
        return QString::fromLocal8Bit(env);
    }
    return QDir(AppPaths::support()).filePath(QStringLiteral("activity.json"));
}

void ActivityLog::load() {
    QString error;
    const std::optional<QByteArray> bytes =
        m_path.isEmpty() ? std::nullopt : readWholeFile(m_path, &error);
    if (!bytes && error.isEmpty()) {
        return;  // missing: an empty log
    }
    std::optional<ActivityStored> stored = bytes ? decodeActivity(*bytes) : std::nullopt;
    if (!stored) {
        // Keep the file that could not be read: the first save would otherwise replace it for
        // good. Every whole record in it is kept, and written back once the file is aside.
        std::vector<StoreProblems::Kept> kept;
        if (bytes) {
            ActivityInPart part = decodeActivityInPart(*bytes);
            adopt(std::move(part.stored));
            kept = std::move(part.kept);
        }
        // The recovered records are in memory by now whether or not the move succeeds. Writing
        // them back waits for the move, since until then the original is still at m_path.
        if (const std::optional<QString> aside = setAsideDamaged(m_path)) {
            m_setAsidePath = *aside;
            if (bytes) {
                StoreProblems::shared().setAside(StoreProblems::Store::activity, *aside,
                                                 std::move(kept));
            } else {
                StoreProblems::shared().unreadable(StoreProblems::Store::activity, *aside, error);
            }
            // When no records were recovered this is false, save() returns at once and no new file
            // appears.
            m_dirty = !m_channels.empty() || !m_bands.empty() || !m_stations.empty()
                      || !m_transmitters.all().empty();
            save();
        }
        return;
    }
    adopt(std::move(*stored));
}

// Replaces the whole state without emitting signals or setting m_dirty; load() decides whether the
// result has to be written.
void ActivityLog::adopt(ActivityStored stored) {
    m_channels = std::move(stored.channels);
    m_bands = std::move(stored.bands);
    m_stations = std::move(stored.stations);
    m_lastSweep = stored.lastScan;
    m_transmitters = std::move(stored.transmitters);
}

bool ActivityLog::save() {
    if (!m_dirty) {
        return true;
    }
    StoreProblems& problems = StoreProblems::shared();
    constexpr auto kStore = StoreProblems::Store::activity;
    // Stamped before the outcome is known: after a failure the next periodic attempt waits a full
    // interval instead of coming with every sweep.
    m_lastSave = m_env.clock();
    ActivityStored stored{m_channels, m_bands, m_stations, m_lastSweep, m_transmitters};
    // A refused save stays unsaved and leaves the old file untouched; it is always reported,
    // since every later save would be refused the same way and the run's changes lost at exit.
    const auto bytes = encodeActivity(stored);
    if (!bytes) {
        problems.saveFailed(kStore, m_path,
                            QStringLiteral("it holds a value that is not a number"));
        return false;
    }
    QString error;
    if (!writeFileAtomically(m_path, *bytes, &error)) {
        problems.saveFailed(kStore, m_path, error);
        return false;  // the next save writes the whole state again
    }
    problems.saved(kStore);
    m_dirty = false;
    return true;
}

// Folds one sweep into the log. The bands come last because they need the sets of busy and station
// bands gathered on the way. The four change signals follow when all the maps are updated, so
// their listeners see the complete sweep.
void ActivityLog::record(const SweepReport& report) {
    // One sweep counts for at most kMaxSweepS seconds. A duration that is zero, negative or NaN
    // becomes 0, and the report is then ignored altogether.
    const double dt = std::min(kMaxSweepS, report.duration > 0 ? report.duration : 0.0);
    if (!(dt > 0)) {
        return;
    }
    // The whole sweep is booked under the hour of report.date, even if it began in the hour
    // before.
    const int hour = WeekHour::index(report.date, m_env.zone);
    m_lastSweep = report.date;

    // Stations. A station heard keeps its own band busy: a broadcast band's time on the air is
    // its stations'. It leaves the all-bands entry alone, which is the voice channels' (stations
    // are on the air whenever they are swept, and would keep every hour of it full).
    std::set<QString> busy;
    std::set<QString> stationBands;
    bool stationsTouched = false;
    for (const auto& pair : report.stations) {
        if (!isFiniteNumber(pair.frequency) || !isFiniteNumber(pair.snrDB)) {
            continue;
        }
        const ListenPreset* band = Presets::preset(pair.frequency);
        // A station outside every preset range is counted for the "fm" band.
        stationBands.insert(band != nullptr ? band->id : QStringLiteral("fm"));
        auto it = m_stations.find(pair.frequency);
        if (it == m_stations.end()) {
            m_stations.emplace(pair.frequency,
                               ActivityStation{pair.frequency, pair.snrDB, report.date, {}});
        } else {
            // A station taken in while listening has no measure of this kind yet: the first
            // sweep's is its own.
            const float stored = it->second.snrDB.value_or(pair.snrDB);
            // A new reading weighs one tenth: 20 dB stored and 10 dB heard give 0.9 * 20 + 0.1 *
            // 10 = 19 dB. The max() below keeps float rounding from ending under the smaller of
            // the two.
            const float smoothed = 0.9f * stored + 0.1f * pair.snrDB;
            it->second.snrDB = std::max(smoothed, std::min(stored, pair.snrDB));
            it->second.lastHeard = report.date;
        }
        stationsTouched = true;
    }

    // Unwatched channels flagged as interference leave the log. The fingerprints learned on them
    // stay, but not the transmission the signal was still making when it was flagged: the
    // sightings that made a data carrier or a steady tone look like a call were no call.
    bool channelsTouched = false;
    bool transmittersTouched = false;
    for (double f : report.interference) {
        const auto it = m_channels.find(f);
        if (it != m_channels.end() && !it->second.alert) {
            m_channels.erase(it);
            channelsTouched = true;
        }
        // Called for every flagged frequency, also where no channel was logged or where a watched
        // one stays.
        if (m_transmitters.retract(f, report.date, dt)) {
            transmittersTouched = true;
        }
    }

    // Channels seen off the air: a transmission going on there has had its key up.
    for (double f : report.silent) {
        m_transmitters.unheard(f, report.date);
    }

    // Heard signals.
    for (const auto& h : report.heard) {
        if (!isFinite(h)) {
            continue;  // a measurement that is not a number never enters the log
        }
        busy.insert(h.presetID);
        auto it = m_channels.find(h.frequency);
        if (it == m_channels.end()) {
            ChannelActivity c;
            c.frequency = h.frequency;
            c.presetID = h.presetID;
            c.mode = h.mode;
            c.onAir = zeroWeek();
            c.firstHeard = report.date;
            c.lastHeard = report.date;
            it = m_channels.emplace(h.frequency, std::move(c)).first;
        }
        ChannelActivity& c = it->second;
        // The mode follows the latest sighting, while presetID stays as it was when the channel
        // was first logged.
        c.mode = h.mode;
        // A channel seen in every other sweep stands for the sweep before too.
        const double heardFor = h.seconds > 0 ? std::min(kMaxSweepS, h.seconds) : dt;
        slotOf(c.onAir, hour) += heardFor;
        // Sightings join into one transmission while the gap is at most 2.5 times what this one
        // stands for: 20 s allows 50 s, so a single missed sweep does not split a call. kJoinGapS
        // is the lower limit for short sweeps.
        const double joinWindow = std::max(2.5 * heardFor, kJoinGapS);
        if (!c.transmissions.empty()
            && secondsBetween(c.transmissions.back().end, report.date) <= joinWindow) {
            c.transmissions.back().end = report.date;
            c.transmissions.back().onAir += heardFor;
        } else {
            // A new transmission starts and ends at the sweep's date but already carries heardFor,
            // so onAir can be larger than end minus start.
            c.transmissions.push_back(Transmission{report.date, report.date, heardFor});
            c.count += 1;
            // Only a new transmission gets here, so a watched channel alerts once per transmission
            // and not at each sweep that still hears it.
            if (c.alert) {
                raiseAlert(c);
            }
        }
        c.lastHeard = report.date;
        channelsTouched = true;
        m_transmitters.observe(h, report.date, heardFor, m_env.zone, m_env.newId);
        transmittersTouched = true;
    }

    // Bands, and "*" for all of them.
    std::set<QString> swept = report.presetIDs;
    swept.insert(kAllBands);
    for (const QString& id : swept) {
        auto it = m_bands.find(id);
        if (it == m_bands.end()) {
            it = m_bands.emplace(id, BandActivity{id, zeroWeek(), zeroWeek()}).first;
        }
        // A swept band gets its observed time even when nothing was heard. That is how a profile
        // can tell a quiet hour from one that was not scanned.
        slotOf(it->second.observed, hour) += dt;
        // However many signals a band held, it gains dt once per sweep, so busy time grows no
        // faster than observed time.
        const bool isBusy =
            id == kAllBands ? !busy.empty() : busy.count(id) > 0 || stationBands.count(id) > 0;
        if (isBusy) {
            slotOf(it->second.busy, hour) += dt;
        }
        if (stationBands.count(id) > 0) {
            std::vector<Transmission>& stretches = it->second.stationsOnAir;
            // Joined by the same rule as a channel's transmissions, with dt in place of heardFor.
            if (!stretches.empty()
                && secondsBetween(stretches.back().end, report.date)
                       <= std::max(2.5 * dt, kJoinGapS)) {
                stretches.back().end = report.date;
                stretches.back().onAir += dt;
            } else {
                stretches.push_back(Transmission{report.date, report.date, dt});
            }
        }
    }

    if (stationsTouched) {
        Q_EMIT stationsChanged();
    }
    if (channelsTouched) {
        Q_EMIT channelsChanged();
    }
    if (transmittersTouched) {
        Q_EMIT transmittersChanged();
    }
    Q_EMIT bandsChanged();

    m_dirty = true;
    // This is the only path that prunes, and it does so just before saving so that the trimmed log
    // is what gets written.
    if (secondsBetween(m_lastSave, m_env.clock()) > kSaveIntervalS) {
        prune();
        save();
    }
}

void ActivityLog::prune() {
    const Timestamp cutoff = addSeconds(m_env.clock(), -kKeepTransmissionsS);
    bool changed = false;
    for (auto& [f, c] : m_channels) {
        // record() appends transmissions in time order, so the oldest one tells whether there is
        // anything to drop. Only the single entries go: the channel's count and its hourly totals
        // keep their history.
        if (!c.transmissions.empty() && c.transmissions.front().end < cutoff) {
            std::erase_if(c.transmissions, [&](const Transmission& t) { return t.end < cutoff; });
            changed = true;
        }
    }
    for (auto& [id, b] : m_bands) {
        std::erase_if(b.stationsOnAir, [&](const Transmission& t) { return t.end < cutoff; });
    }
    if (static_cast<int>(m_channels.size()) > kMaxChannels) {
        std::vector<ChannelActivity> ranked;
        ranked.reserve(m_channels.size());
        for (auto& [f, c] : m_channels) {
            ranked.push_back(std::move(c));
        }
        // Over the limit, watched channels rank first and then those with the most time on the
        // air. The sort is stable and its input is in frequency order, so of two equals the lower
        // frequency is kept.
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const ChannelActivity& a, const ChannelActivity& b) {
                             if (a.alert != b.alert) {
                                 return a.alert;
                             }
                             return a.totalOnAir() > b.totalOnAir();
                         });
        ranked.resize(kMaxChannels);
        // The values were moved out into the ranking, so the map is emptied and rebuilt from those
        // that remain.
        m_channels.clear();
        for (auto& c : ranked) {
            const double key = c.frequency;
            m_channels.emplace(key, std::move(c));
        }
        changed = true;
    }
    if (changed) {
        Q_EMIT channelsChanged();
    }
}

// For each hour of the week, the channel's time on the air divided by the time its band was
// observed: 900 s out of 3600 s gives 0.25. An unknown channel, or one whose band has no entry,
// gives a full-length profile of empty hours.
ActivityLog::Profile ActivityLog::profileForChannel(double frequency) const {
    Profile out(WeekHour::kCount);
    const auto c = m_channels.find(frequency);
    if (c == m_channels.end()) {
        return out;
    }
    const auto b = m_bands.find(c->second.presetID);
    if (b == m_bands.end()) {
        return out;
    }
    for (int h = 0; h < WeekHour::kCount; ++h) {
        const double observed = slotValue(b->second.observed, h);
        // An hour observed for less than kMinObservedS stays empty, meaning unknown and not quiet.
        // The cap at 1 matters because a sighting may be booked with more seconds than its sweep
        // lasted.
        if (observed >= kMinObservedS) {
            out[static_cast<size_t>(h)] = std::min(1.0, slotValue(c->second.onAir, h) / observed);
        }
    }
    return out;
}

ActivityLog::Profile ActivityLog::profileForBands(
    const std::optional<std::set<QString>>& bands) const {
    Profile out(WeekHour::kCount);
    std::vector<const BandActivity*> selected;
    for (const auto& [id, b] : m_bands) {
        // Without a set, only the all-bands entry is used, as adding it to the single bands would
        // count sweeps twice. A set that is present but empty selects nothing.
        if (bands ? bands->count(b.presetID) > 0 : b.presetID == kAllBands) {
            selected.push_back(&b);
        }
    }
    if (selected.empty()) {
        return out;
    }
    for (int h = 0; h < WeekHour::kCount; ++h) {
        double observed = 0, busy = 0;
        for (const BandActivity* b : selected) {
            // Seconds are added before dividing, so a band observed longer weighs more: 100 of
            // 1000 s and 300 of 3000 s give 400 / 4000 = 0.1.
            observed += slotValue(b->observed, h);
            busy += slotValue(b->busy, h);
        }
        if (observed >= kMinObservedS) {
            out[static_cast<size_t>(h)] = std::min(1.0, busy / observed);
        }
    }
    return out;
}

// Observed time is kept per band, so one 10 s sweep across two named bands adds 20 s here; without
// a set it adds 10 s, from the all-bands entry.
double ActivityLog::scannedSeconds(const std::optional<std::set<QString>>& bands) const {
    double total = 0;
    for (const auto& [id, b] : m_bands) {
        if (bands ? bands->count(b.presetID) > 0 : b.presetID == kAllBands) {
            for (double s : b.observed) {
                total += s;
            }
        }
    }
    return total;
}

std::vector<ActivityLog::HourValue> ActivityLog::busiest(const Profile& profile, int top) {
    std::vector<HourValue> pairs;
    for (size_t h = 0; h < profile.size(); ++h) {
        // Unknown hours and hours with a share of zero are left out, so the result can be shorter
        // than requested.
        if (profile[h] && *profile[h] > 0) {
            pairs.push_back(HourValue{static_cast<int>(h), *profile[h]});
        }
    }
    // Equal values stay in week order, the earlier hour first.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const HourValue& a, const HourValue& b) { return a.value > b.value; });
    // A negative top is taken as 0 and gives an empty list.
    pairs.resize(std::min(pairs.size(), static_cast<size_t>(std::max(top, 0))));
    return pairs;
}

// Averages each hour of the day over the days that have a value for it: 0.2 on one day and 0.4 on
// another, with the rest unknown, give 0.3. Days count equally, however long each was observed.
ActivityLog::Profile ActivityLog::byHourOfDay(const Profile& profile) {
    Profile out(24);
    for (int h = 0; h < 24; ++h) {
        double sum = 0;
        int n = 0;
        for (int day = 0; day < 7; ++day) {
            // The profile is laid out as seven runs of 24 hours, so hour 5 of day 1 is slot 29.
            // The size test lets a shorter profile through without reading past its end.
            const size_t slot = static_cast<size_t>(day * 24 + h);
            if (slot < profile.size() && profile[slot]) {
                sum += *profile[slot];
                ++n;
            }
        }
        if (n > 0) {
            out[static_cast<size_t>(h)] = sum / n;
        }
    }
    return out;
}

// The logarithms keep a long or frequent talker from drowning out the rest, and the last term
// fades with the days since it was heard, from 4 now to about 1.5 after one day. A channel with 99
// s in 9 transmissions, heard just now, scores about 4.6 + 4.6 + 4 = 13.2.
double ActivityLog::score(const ChannelActivity& c, Timestamp now) const {
    return std::log(c.totalOnAir() + 1) + 2 * std::log(static_cast<double>(c.count) + 1)
           + 4 * std::exp(-secondsBetween(c.lastHeard, now) / 86400.0);
}

std::vector<ChannelActivity> ActivityLog::suggestions(int limit) const {
    const Timestamp now = m_env.clock();
    std::vector<std::pair<double, const ChannelActivity*>> scored;
    for (const auto& [f, c] : m_channels) {
        // A channel heard in a single transmission is not suggested.
        if (c.count > 1) {
            scored.emplace_back(score(c, now), &c);
        }
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<ChannelActivity> out;
    // The ranking works on pointers into m_channels; only the channels that make the list are
    // copied.
    for (size_t i = 0; i < scored.size() && i < static_cast<size_t>(std::max(limit, 0)); ++i) {
        out.push_back(*scored[i].second);
    }
    return out;
}

// Gives the name to the nearest logged station within kNamingRadiusHz, or files a new station when
// none is that close. It marks the log as changed but does not save, so the name reaches the disk
// with the next save.
void ActivityLog::nameStation(double frequency, const QString& name) {
    if (!isFiniteNumber(frequency)) {
        return;
    }
    auto nearest = m_stations.end();
    double best = std::numeric_limits<double>::infinity();
    for (auto it = m_stations.begin(); it != m_stations.end(); ++it) {
        const double d = std::abs(it->first - frequency);
        if (d < best) {
            best = d;
            nearest = it;
        }
    }
    // With no stations logged, best is still infinite, so the end iterator is not dereferenced
    // here.
    if (best < kNamingRadiusHz) {
        // Repeating a known name, as can happen while a station is being listened to, neither
        // signals nor marks the log as changed.
        if (nearest->second.name == name) {
            return;
        }
        nearest->second.name = name;
    } else {
        // The scanner files a station under the broadcast band's channel nearest its signal; a
        // sweep that hears this one later then finds it under the same key. Half a channel step
        // is less than the naming radius, so that key is never another station's.
        const ListenPreset* band = Presets::preset(frequency);
        const double key =
            band != nullptr && band->id == QStringLiteral("fm") ? band->snap(frequency) : frequency;
        // Its SNR is the scanner's measure, which listening does not take: a sweep that hears
        // it gives it one.
        m_stations.emplace(key, ActivityStation{key, std::nullopt, m_env.clock(), name});
    }
    m_dirty = true;
    Q_EMIT stationsChanged();
}

// Removes the channel and has the transmitter book forget that channel too. The key must equal the
// logged frequency exactly, as there is no search for the nearest one.
void ActivityLog::forget(double frequency) {
    if (m_channels.erase(frequency) > 0) {
        Q_EMIT channelsChanged();
    }
    m_transmitters.forgetChannel(frequency);
    Q_EMIT transmittersChanged();
    m_dirty = true;
    save();
}

void ActivityLog::renameTransmitter(const QUuid& id, const std::optional<QString>& name) {
    m_transmitters.rename(id, name);
    Q_EMIT transmittersChanged();
    m_dirty = true;
    save();
}

// Touches the transmitter book alone; the channel's own hours and transmissions stay in the log.
void ActivityLog::forgetTransmitter(const QUuid& id) {
    m_transmitters.forget(id);
    Q_EMIT transmittersChanged();
    m_dirty = true;
    save();
}

void ActivityLog::clear() {
    m_channels.clear();
    m_bands.clear();
    m_stations.clear();
    m_transmitters.clear();
    Q_EMIT channelsChanged();
    Q_EMIT bandsChanged();
    Q_EMIT stationsChanged();
    Q_EMIT transmittersChanged();
    // The emptied log is written at once, so a restart does not bring the old entries back.
    m_dirty = true;
    save();
}

// A watched channel is also spared when its frequency is flagged as interference, and ranks first
// when prune() cuts the list, so switching the alert off gives up both.
void ActivityLog::setAlert(bool on, double frequency) {
    const auto it = m_channels.find(frequency);
    if (it == m_channels.end()) {
        return;
    }
    it->second.alert = on;
    Q_EMIT channelsChanged();
    // Permission to notify is asked for only when an alert is switched on, not at start-up.
    if (on) {
        m_notifier->requestPermission();
    }
    m_dirty = true;
    save();
}

void ActivityLog::raiseAlert(const ChannelActivity& channel) {
    // Stored before the signal, so that a listener reading the last alert finds this one. It is a
    // copy and stays valid if the channel is later forgotten.
    m_lastAlert = channel;
    Q_EMIT lastAlertChanged();
    const ListenPreset* preset = Presets::byID(channel.presetID);
    // A channel whose band id is not in the plan gets the general word instead of a band name.
    const QString band = preset ? preset->name : QStringLiteral("Channel");
    // Alerts name the channel to the tenth of a kilohertz: "145.5000 MHz is on air".
    const QString title = formatMHz(channel.frequency, 4) + QStringLiteral(" is on air");
    const QString body = band + QStringLiteral(" \u00B7 ") + channel.mode.friendlyName()
                         + QStringLiteral(". Click to listen.");
    m_notifier->post(title, body, channel.frequency);
}

// Runs when a notification is opened, which may be long after it was posted: a channel that has
// left the log since then is ignored, as is the call when no handler is set.
void ActivityLog::openChannel(double frequency) {
    const auto it = m_channels.find(frequency);
    if (it == m_channels.end() || !onOpenChannel) {
        return;
    }
    onOpenChannel(it->second);
}
