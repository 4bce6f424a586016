// SPDX-License-Identifier: MIT
#include "core/scanner/transmitter_book.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/scanner/json_read.h"
#include "core/scanner/week_hour.h"

namespace {

// Steady: at least 10 samples and a level spread below 3 dB. A jump: more than the larger of
// 5 spreads and 12 dB away from a steady transmitter's level.
bool isLevelJump(const Transmitter& t, double level) {
    const bool steady = t.samples >= 10 && t.levelSD() < 3;
    return steady && std::abs(level - t.levelDB) > std::max(5 * t.levelSD(), 12.0);
}

// The offset scale also holds the observation's own uncertainty: a call heard on one hop places
// a narrow-FM voice only within a few hundred hertz, a long call within a few tens.
double distance(const Transmitter& t, double offset, double level, double uncertaintyHz = 0) {
    const double scale =
        std::max({1.5 * t.offsetSD(), TransmitterBook::kOffsetSpreadHz, 1.5 * uncertaintyHz});
    return std::abs(offset - t.offsetHz) / scale + std::abs(level - t.levelDB) / 100.0;
}

}  // namespace

const QStringList& TransmitterBook::tags() {
    static const QStringList list = [] {
        QStringList l;
        for (char c = 'A'; c <= 'Z'; ++c) {
            l << QString(QLatin1Char(c));
        }
        for (char c = 'A'; c <= 'Z'; ++c) {
            l << QStringLiteral("A") + QLatin1Char(c);
        }
        return l;
    }();
    return list;
}

QString TransmitterBook::dayKey(Timestamp t, const QTimeZone& zone) {
    return ::dayKey(t, zone);
}

std::vector<Transmitter> TransmitterBook::on(double channel) const {
    std::vector<Transmitter> list;
    for (const auto& [id, t] : m_all) {
        if (t.channel == channel) {
            list.push_back(t);
        }
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const Transmitter& a, const Transmitter& b) { return a.tag < b.tag; });
    return list;
}

std::vector<Transmitter> TransmitterBook::regulars() const {
    std::vector<Transmitter> list;
    for (const auto& [id, t] : m_all) {
        if (t.established()) {
            list.push_back(t);
        }
    }
    return list;
}

namespace {

// The median of the values (the mean of the middle two of an even count).
double median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    const size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(mid), v.end());
    const double upper = v[mid];
    if (v.size() % 2 == 1) {
        return upper;
    }
    return 0.5 * (upper + *std::max_element(v.begin(), v.begin() + static_cast<long>(mid)));
}

// The fields a transmission changes: put back when it is taken out again.
void restoreLearned(Transmitter& t, const Transmitter& before) {
    t.mode = before.mode;
    t.offsetHz = before.offsetHz;
    t.offsetVar = before.offsetVar;
    t.levelDB = before.levelDB;
    t.levelVar = before.levelVar;
    t.bandwidth = before.bandwidth;
    t.samples = before.samples;
    t.onAir = before.onAir;
    t.transmissions = before.transmissions;
    t.longest = before.longest;
    t.lastHeard = before.lastHeard;
    t.days = before.days;
}

// Seconds the turn's sightings stand for.
double heardSeconds(const TransmitterBook::Current& run) {
    double sum = 0;
    for (const auto& [hour, seconds] : run.hours) {
        sum += seconds;
    }
    return sum;
}

void appendDay(QStringList& days, const QString& day) {
    if (days.isEmpty() || days.last() != day) {
        const bool full = days.size() >= Transmitter::kMaxDays;
        days.append(day);
        if (full) {
            days.removeFirst();
        }
    }
}

}  // namespace

TransmitterBook::Observation TransmitterBook::observationOf(const Current& run,
                                                            const Scatter& scatter) {
    // Hops that caught the key going up or down measure a fraction of the carrier: left out
    // when the transmission has any other.
    const bool anyWhole = std::any_of(run.sightings.begin(), run.sightings.end(),
                                      [](const Current::Sighting& s) { return s.wholeHop; });
    std::vector<double> offsets, levels;
    for (const Current::Sighting& s : run.sightings) {
        if (s.wholeHop || !anyWhole) {
            offsets.push_back(s.offsetHz);
            levels.push_back(s.levelDB);
        }
    }
    Observation x;
    x.wholeSightings = anyWhole ? static_cast<std::int64_t>(offsets.size()) : 0;
    if (scatter.sightings >= kScatterSightings) {
        x.uncertaintyHz = std::sqrt(scatter.variance / static_cast<double>(offsets.size()));
    }
    x.offsetHz = median(std::move(offsets));
    x.levelDB = median(std::move(levels));
    x.bandwidth = run.bandwidthSum / static_cast<double>(std::max<std::int64_t>(run.count, 1));
    return x;
}

void TransmitterBook::learnScatter(Scatter& scatter, const Current& run) {
    // How far the newest whole sighting lies from the median of the call's whole sightings,
    // scaled up for the median's own closeness to the few it is taken over (k / (k - 1), as for a
    // sample variance).
    if (run.sightings.empty() || !run.sightings.back().wholeHop) {
        return;
    }
    std::vector<double> offsets;
    for (const Current::Sighting& s : run.sightings) {
        if (s.wholeHop) {
            offsets.push_back(s.offsetHz);
        }
    }
    const auto k = static_cast<double>(offsets.size());
    if (k < 2) {
        return;
    }
    std::vector<double> levels;
    for (const Current::Sighting& s : run.sightings) {
        if (s.wholeHop) {
            levels.push_back(s.levelDB);
        }
    }
    const double d = run.sightings.back().offsetHz - median(std::move(offsets));
    const double e = run.sightings.back().levelDB - median(std::move(levels));
    const double scale = k / (k - 1);
    scatter.sightings += 1;
    const double a = 1.0 / static_cast<double>(std::min<std::int64_t>(scatter.sightings, 200));
    scatter.variance += a * (d * d * scale - scatter.variance);
    scatter.levelVariance += a * (e * e * scale - scatter.levelVariance);
}

TransmitterBook::Change TransmitterBook::speakerChange(const Current& run,
                                                       const SweepReport::Heard& heard,
                                                       const Scatter& scatter) {
    // Judged on whole hops alone, against a turn heard whole three times or more (its first hop
    // can catch the voice far to one side of the carrier), once the channel's scatter is known:
    // a hop that caught a key going up or down measures a part of a carrier.
    if (!heard.wholeHop || scatter.sightings < kScatterSightings) {
        return Change::none;
    }
    std::vector<double> offsets, levels;
    for (const Current::Sighting& s : run.sightings) {
        if (s.wholeHop) {
            offsets.push_back(s.offsetHz);
            levels.push_back(s.levelDB);
        }
    }
    if (offsets.size() < 3) {
        return Change::none;
    }
    const double levelLimit =
        std::max(kSpeakerSpreads * std::sqrt(scatter.levelVariance), kSpeakerLevelDb);
    if (std::abs(static_cast<double>(heard.channelSNR) - median(std::move(levels))) > levelLimit) {
        return Change::level;
    }
    const double offsetLimit =
        std::max(kSpeakerSpreads * std::sqrt(scatter.variance), 3 * kOffsetSpreadHz);
    const double away = heard.offsetHz - median(std::move(offsets));
    if (std::abs(away) > offsetLimit) {
        return away > 0 ? Change::offsetUp : Change::offsetDown;
    }
    return Change::none;
}

void TransmitterBook::unheard(double channel, Timestamp at) {
    const auto c = m_current.find(channel);
    if (c != m_current.end() && at > c->second.last) {
        c->second.keyedUp = true;
    }
}

bool TransmitterBook::withdraw(Current& run) {
    const auto t = m_all.find(run.id);
    if (run.before) {
        if (t != m_all.end()) {
            restoreLearned(t->second, *run.before);
        }
        return true;
    }
    if (t == m_all.end()) {
        return false;
    }
    m_all.erase(t);
    return true;
}

std::optional<QUuid> TransmitterBook::bestMatch(const std::vector<Transmitter>& listed,
                                                const Observation& x) const {
    if (listed.empty()) {
        return std::nullopt;
    }
    // A call heard only on hops that caught its key going up or down measured a fraction of its
    // carrier: too little to tell radios apart. It is the channel's most frequent caller's.
    if (x.wholeSightings == 0) {
        const auto most = std::max_element(listed.begin(), listed.end(),
                                           [](const Transmitter& a, const Transmitter& b) {
                                               return a.transmissions < b.transmissions;
                                           });
        return most->id;
    }
    // Of the transmitters the call fits (distance below 2), the one heard on the most calls: a
    // call heard on a hop or two can land far in the tail of its radio's spread, and a
    // transmitter started by such a call, nearer to the next such call than the radio's own,
    // would otherwise draw the tail away from it call by call. Then the nearest; a tie goes to
    // the tag that sorts first.
    const Transmitter* best = nullptr;
    double bestScore = 0;
    const Transmitter* nearest = nullptr;
    double nearestScore = 0;
    for (const Transmitter& t : listed) {
        const double score = isLevelJump(t, x.levelDB)
                                 ? std::numeric_limits<double>::infinity()
                                 : distance(t, x.offsetHz, x.levelDB, x.uncertaintyHz);
        if (!nearest || score < nearestScore) {
            nearest = &t;
            nearestScore = score;
        }
        const bool better = !best || t.transmissions > best->transmissions
                            || (t.transmissions == best->transmissions && score < bestScore);
        if (score < 2 && better) {
            best = &t;
            bestScore = score;
        }
    }
    if (best) {
        return best->id;
    }
    // From 8 transmitters on, the nearest whatever its distance.
    if (static_cast<int>(listed.size()) >= kMaxPerChannel) {
        return nearest->id;
    }
    return std::nullopt;
}

void TransmitterBook::fold(Transmitter& t, const Observation& x, const Current& run, DemodMode mode,
                           Timestamp at) const {
    // A call heard only while its key went up or down counts as a call, but its fraction of a
    // carrier is no measure of the radio.
    if (x.wholeSightings > 0) {
        const std::int64_t n = t.samples;
        const double a = 1.0 / static_cast<double>(std::min<std::int64_t>(n + 1, 40));
        const double d = x.offsetHz - t.offsetHz;
        t.offsetHz += a * d;
        t.offsetVar = (1 - a) * (t.offsetVar + a * d * d);
        const double e = x.levelDB - t.levelDB;
        t.levelDB += a * e;
        t.levelVar = (1 - a) * (t.levelVar + a * e * e);
        t.bandwidth += a * (x.bandwidth - t.bandwidth);
        t.samples = n + 1;
    }
    t.mode = mode;
    // A record read from an older file may carry a short week; never index past its end.
    if (t.onAir.size() < WeekHour::kCount) {
        t.onAir.resize(WeekHour::kCount, 0.0);
    }
    for (const auto& [hour, seconds] : run.hours) {
        t.onAir[static_cast<size_t>(hour)] += seconds;
    }
    // A turn that follows one of the same radio in a transmission continues that call.
    const bool sameCall = !run.callOf.isNull() && run.callOf == t.id;
    if (!sameCall) {
        t.transmissions += 1;
    }
    t.lastHeard = at;
    t.longest = std::max(t.longest, (sameCall ? run.callOnAir : 0) + heardSeconds(run));
    for (const QString& day : run.days) {
        appendDay(t.days, day);
    }
}

void TransmitterBook::observe(const SweepReport::Heard& heard, Timestamp at, double dt,
                              const QTimeZone& zone, const IdSource& newId) {
    // Sightings held for lying far from their turn's carrier: another radio once they have lain
    // as far on the same side for kSpeakerTurnS, with no silence between; otherwise tails of the
    // turn's radio.
    if (const auto c = m_current.find(heard.frequency);
        c != m_current.end() && !c->second.held.empty()) {
        Current& run = c->second;
        const Scatter& scatter = m_scatter[heard.frequency];
        const Change first = speakerChange(run, run.held.front().heard, scatter);
        const bool agrees =
            !run.keyedUp && secondsBetween(run.held.back().at, at) <= std::max(2.5 * dt, kJoinGapS)
            && speakerChange(run, heard, scatter) == first;
        if (agrees && secondsBetween(run.held.front().at, at) < kSpeakerTurnS) {
            run.held.push_back(Current::Held{heard, at, dt});
            return;
        }
        const std::vector<Current::Held> held = std::move(run.held);
        run.held.clear();
        for (size_t k = 0; k < held.size(); ++k) {
            const Take how = agrees && k == 0 ? Take::newTurn : Take::goesOn;
            take(held[k].heard, held[k].at, held[k].dt, zone, newId, how);
        }
    }
    take(heard, at, dt, zone, newId, Take::judged);
}

void TransmitterBook::take(const SweepReport::Heard& heard, Timestamp at, double dt,
                           const QTimeZone& zone, const IdSource& newId, Take how) {
    const double f = heard.frequency;
    const double window = std::max(2.5 * dt, kJoinGapS);

    // The transmission in progress goes on, or a new one starts.
    Current run;
    bool continues = false;
    bool madeAndKept = false;  // the transmission made its transmitter, which is still there
    QString madeTag;
    std::optional<QString> madeName;
    const auto c = m_current.find(f);
    const bool joined = c != m_current.end() && secondsBetween(c->second.last, at) <= window;
    bool another = how == Take::newTurn;
    if (joined && how == Take::judged) {
        const Change change = speakerChange(c->second, heard, m_scatter[f]);
        if (!c->second.keyedUp && (change == Change::offsetUp || change == Change::offsetDown)) {
            c->second.held.push_back(Current::Held{heard, at, dt});
            return;
        }
        another = c->second.keyedUp || change == Change::level;
    }
    if (joined && another) {
        // Another turn of the transmission: the one before stays as it was folded.
        const Current& previous = c->second;
        run.started = at;
        run.callOf = previous.id;
        const bool previousGoesOn = previous.callOf == previous.id;
        run.callOnAir = (previousGoesOn ? previous.callOnAir : 0) + heardSeconds(previous);
    } else if (joined) {
        run = std::move(c->second);
        continues = true;
        if (!run.before) {
            if (const auto made = m_all.find(run.id); made != m_all.end()) {
                madeTag = made->second.tag;
                madeName = made->second.name;
            }
        }
        madeAndKept = withdraw(run) && !run.before;
    } else {
        run.started = at;
    }
    run.last = at;
    run.sightings.push_back(
        {heard.offsetHz, static_cast<double>(heard.channelSNR), heard.wholeHop});
    if (run.sightings.size() > kMaxSightings) {
        run.sightings.erase(run.sightings.begin());
    }
    run.bandwidthSum += heard.bandwidth;
    run.count += 1;
    run.hours[WeekHour::index(at, zone)] += dt;
    appendDay(run.days, dayKey(at, zone));
    Scatter& scatter = m_scatter[f];
    learnScatter(scatter, run);
    const Observation x = observationOf(run, scatter);

    // Which transmitter it is. The one it was folded into keeps it while it fits within the
    // laxer distance of a transmission in progress, and so does the radio of the turn before
    // (most turns after a pause are the same radio going on); a transmitter it made keeps it
    // unless another one of the channel fits, and always once it has been given a name.
    const std::vector<Transmitter> listed = on(f);
    std::optional<QUuid> match;
    const auto fitsLoosely = [&](const QUuid& id) {
        const auto t = m_all.find(id);
        return t != m_all.end() && !isLevelJump(t->second, x.levelDB)
               && distance(t->second, x.offsetHz, x.levelDB, x.uncertaintyHz) < 3;
    };
    if (continues && run.before && fitsLoosely(run.id)) {
        match = run.id;
    } else if (!run.callOf.isNull() && !(madeAndKept && madeName) && fitsLoosely(run.callOf)) {
        match = run.callOf;
    }
    if (!match && !(madeAndKept && madeName)) {
        match = bestMatch(listed, x);
    }

    if (match) {
        Transmitter& t = m_all[*match];
        run.before = t;
        run.id = *match;
        fold(t, x, run, heard.mode, at);
    } else {
        Transmitter t;
        t.id = madeAndKept ? run.id : newId();
        t.channel = f;
        t.presetID = heard.presetID;
        t.mode = heard.mode;
        t.bandwidth = x.bandwidth;
        t.offsetHz = x.offsetHz;
        t.levelDB = x.levelDB;
        t.samples = x.wholeSightings > 0 ? 1 : 0;  // a fraction of a carrier: the next call decides
        t.onAir.assign(WeekHour::kCount, 0.0);
        for (const auto& [hour, seconds] : run.hours) {
            t.onAir[static_cast<size_t>(hour)] += seconds;
        }
        t.transmissions = 1;
        t.longest = heardSeconds(run);
        t.firstHeard = run.started;
        t.lastHeard = at;
        t.days = run.days;
        t.name = madeAndKept ? madeName : std::nullopt;
        const auto taken = [&](const QString& tag) {
            return std::any_of(listed.begin(), listed.end(),
                               [&](const Transmitter& other) { return other.tag == tag; });
        };
        t.tag = QStringLiteral("?");
        if (madeAndKept && !taken(madeTag)) {
            t.tag = madeTag;
        } else {
            for (const QString& tag : tags()) {
                if (!taken(tag)) {
                    t.tag = tag;
                    break;
                }
            }
        }
        run.before.reset();
        run.id = t.id;
        m_all[t.id] = std::move(t);
    }
    m_current[f] = std::move(run);

    if (static_cast<int>(m_all.size()) > kMaxTotal) {
        prune();
    }
}

bool TransmitterBook::retract(double channel, Timestamp at, double dt) {
    const auto c = m_current.find(channel);
    if (c == m_current.end()
        || secondsBetween(c->second.last, at) > std::max(2.5 * dt, kJoinGapS)) {
        return false;
    }
    Current run = std::move(c->second);
    m_current.erase(c);
    withdraw(run);
    return true;
}

void TransmitterBook::prune() {
    std::vector<const Transmitter*> candidates;
    for (const auto& [id, t] : m_all) {
        if (!t.established() && !t.name) {
            candidates.push_back(&t);
        }
    }
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const Transmitter* a, const Transmitter* b) { return a->lastHeard < b->lastHeard; });
    const size_t excess = m_all.size() - kPruneTarget;
    std::vector<QUuid> drop;
    for (size_t i = 0; i < std::min(excess, candidates.size()); ++i) {
        drop.push_back(candidates[i]->id);
    }
    for (const QUuid& id : drop) {
        m_all.erase(id);
    }
}

void TransmitterBook::rename(const QUuid& id, const std::optional<QString>& name) {
    const auto it = m_all.find(id);
    if (it == m_all.end()) {
        return;
    }
    if (!name) {
        it->second.name.reset();
        return;
    }
    // Blanks and tabs only; a line break counts as text.
    const bool blank = std::all_of(name->begin(), name->end(), [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    });
    if (blank) {
        it->second.name.reset();
    } else {
        it->second.name = *name;
    }
}

void TransmitterBook::forget(const QUuid& id) {
    m_all.erase(id);
}

void TransmitterBook::forgetChannel(double channel) {
    for (auto it = m_all.begin(); it != m_all.end();) {
        if (it->second.channel == channel) {
            it = m_all.erase(it);
        } else {
            ++it;
        }
    }
    m_current.erase(channel);
    m_scatter.erase(channel);
}

void TransmitterBook::clear() {
    m_all.clear();
    m_current.clear();
    m_scatter.clear();
}

nlohmann::json TransmitterBook::toJson() const {
    nlohmann::json all = nlohmann::json::array();
    for (const auto& [id, t] : m_all) {
        all.push_back(::toJson(t));
    }
    return nlohmann::json{
        {"all", std::move(all)}
    };
}

TransmitterBook TransmitterBook::fromJson(const nlohmann::json& j) {
    using namespace activity_json;
    TransmitterBook book;
    for (const auto& record : array(required(j, "all"))) {
        Transmitter t = transmitterFromJson(record);
        book.m_all.emplace(t.id, std::move(t));  // emplace keeps the first of a duplicated id
    }
    return book;
}
