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

double distance(const Transmitter& t, double offset, double level) {
    return std::abs(offset - t.offsetHz)
               / std::max(1.5 * t.offsetSD(), TransmitterBook::kOffsetSpreadHz)
           + std::abs(level - t.levelDB) / 100.0;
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

void TransmitterBook::observe(const SweepReport::Heard& heard, Timestamp at, double dt,
                              const QTimeZone& zone, const IdSource& newId) {
    const double f = heard.frequency;
    const double o = heard.offsetHz;
    const double level = static_cast<double>(heard.channelSNR);
    const std::vector<Transmitter> listed = on(f);

    std::optional<QUuid> match;
    bool newTransmission = true;

    // Continuing the transmission in progress on this channel.
    if (const auto c = m_current.find(f); c != m_current.end()) {
        const double window = std::max(2.5 * dt, kJoinGapS);
        const auto t = m_all.find(c->second.id);
        if (secondsBetween(c->second.last, at) <= window && t != m_all.end()
            && !isLevelJump(t->second, level) && distance(t->second, o, level) < 3) {
            match = c->second.id;
            newTransmission = false;
        }
    }

    // Matching a known transmitter of the channel; a tie goes to the tag that sorts first.
    if (!match && !listed.empty()) {
        const Transmitter* best = nullptr;
        double bestScore = 0;
        for (const Transmitter& t : listed) {
            const double score = isLevelJump(t, level) ? std::numeric_limits<double>::infinity()
                                                       : distance(t, o, level);
            if (!best || score < bestScore) {
                best = &t;
                bestScore = score;
            }
        }
        if (bestScore < 2 || static_cast<int>(listed.size()) >= kMaxPerChannel) {
            match = best->id;
        }
    }

    const QString day = dayKey(at, zone);
    const int h = WeekHour::index(at, zone);

    QUuid k;
    if (match) {
        Transmitter& t = m_all[*match];
        const std::int64_t n = t.samples;
        const double a = 1.0 / static_cast<double>(std::min<std::int64_t>(n + 1, 40));
        const double d = o - t.offsetHz;
        t.offsetHz += a * d;
        t.offsetVar = (1 - a) * (t.offsetVar + a * d * d);
        const double e = level - t.levelDB;
        t.levelDB += a * e;
        t.levelVar = (1 - a) * (t.levelVar + a * e * e);
        t.bandwidth += a * (heard.bandwidth - t.bandwidth);
        t.samples = n + 1;
        t.mode = heard.mode;
        // A record read from an older file may carry a short week; never index past its end.
        if (t.onAir.size() < WeekHour::kCount) {
            t.onAir.resize(WeekHour::kCount, 0.0);
        }
        t.onAir[static_cast<size_t>(h)] += dt;
        if (newTransmission) {
            t.transmissions += 1;
        }
        t.lastHeard = at;
        if (t.days.isEmpty() || t.days.last() != day) {
            const bool full = t.days.size() >= Transmitter::kMaxDays;
            t.days.append(day);
            if (full) {
                t.days.removeFirst();
            }
        }
        k = *match;
    } else {
        Transmitter t;
        t.id = newId();
        t.channel = f;
        t.presetID = heard.presetID;
        t.mode = heard.mode;
        t.bandwidth = heard.bandwidth;
        t.offsetHz = o;
        t.levelDB = level;
        t.samples = 1;
        t.onAir.assign(WeekHour::kCount, 0.0);
        t.onAir[static_cast<size_t>(h)] = dt;
        t.transmissions = 1;
        t.longest = 0;
        t.firstHeard = at;
        t.lastHeard = at;
        t.days = QStringList{day};
        t.tag = QStringLiteral("?");
        for (const QString& tag : tags()) {
            const bool taken = std::any_of(listed.begin(), listed.end(),
                                           [&](const Transmitter& x) { return x.tag == tag; });
            if (!taken) {
                t.tag = tag;
                break;
            }
        }
        k = t.id;
        m_all[k] = std::move(t);
        newTransmission = true;
    }

    // The transmission in progress.
    auto cur = m_current.find(f);
    if (!newTransmission && cur != m_current.end() && cur->second.id == k) {
        cur->second.last = at;
        const double length = secondsBetween(cur->second.started, at);
        Transmitter& t = m_all[k];
        if (length > t.longest) {
            t.longest = length;
        }
    } else {
        m_current[f] = Current{k, at, at};
    }

    if (static_cast<int>(m_all.size()) > kMaxTotal) {
        prune();
    }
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
}

void TransmitterBook::clear() {
    m_all.clear();
    m_current.clear();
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
