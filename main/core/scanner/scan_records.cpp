// SPDX-License-Identifier: MIT
#include "core/scanner/scan_records.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include <QHashFunctions>

// Derives judgements about a tracked signal from its stored history, hashes a signal field by
// field and builds blank band strips. The recent flags feed dutyCycle and heardInARow, and
// isLikelyDigital adds width and mode to the duty cycle. vote keeps the mode, its reason and its
// confidence in step with the vote table. No lock is taken here, so the caller must hold one if
// the record is shared.
double ActiveSignal::dutyCycle() const {
    if (recent.empty()) {
        return 0;
    }
    size_t on = 0;
    for (bool b : recent) {
        on += b ? 1 : 0;
    }
    return static_cast<double>(on) / static_cast<double>(recent.size());
}

bool ActiveSignal::heardInARow() const {
    return std::adjacent_find(recent.begin(), recent.end(), [](bool a, bool b) { return a && b; })
           != recent.end();
}

bool ActiveSignal::isLikelyDigital() const {
    // At least six sweeps are needed; of six, five heard gives 0.83 and passes, four gives 0.67
    // and does not.
    return bandwidth >= 16000 && bandwidth <= 30000 && mode != DemodMode::wfm && recent.size() > 5
           && dutyCycle() > 0.8;
}

void ActiveSignal::vote(const ModeGuess& guess) {
    modeVotes[guess.mode] += guess.weight;
    int total = 0;
    std::optional<DemodMode> leader;
    int leaderVotes = 0;
    for (const auto& [m, v] : modeVotes) {
        total += v;
        if (!leader || v > leaderVotes) {
            leader = m;
            leaderVotes = v;
        }
    }
    // With positive weights only the guessed mode gains votes, so a new leader can only be that
    // mode. Replacing the reason just in this case keeps it describing the leader; a losing guess
    // leaves it alone.
    if (*leader == guess.mode) {
        modeReason = guess.reason;
    }
    mode = *leader;
    // Votes of 3 and 1 give 0.75; the max avoids dividing by zero if the weights add up to
    // nothing.
    modeConfidence = static_cast<double>(leaderVotes) / std::max(total, 1);
}

namespace {

void mix(size_t& seed, size_t h) {
    seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// +0 and -0 compare equal, so they must hash alike.
size_t hashDouble(double d) {
    return std::hash<double>{}(d == 0 ? 0.0 : d);
}

}  // namespace

// Must agree with the defaulted operator==: signals that compare equal have to hash alike, so a
// field's hash may not distinguish values its comparison treats as equal.
size_t hashValue(const ActiveSignal& s) {
    size_t seed = 0;
    mix(seed, hashDouble(s.frequency));
    mix(seed, qHash(s.presetID));
    mix(seed, std::hash<DemodMode>{}(s.mode));
    mix(seed, hashDouble(s.bandwidth));
    mix(seed, std::hash<long long>{}(s.firstSeen.time_since_epoch().count()));
    mix(seed, std::hash<long long>{}(s.lastSeen.time_since_epoch().count()));
    mix(seed, std::hash<int>{}(s.hits));
    mix(seed, std::hash<int>{}(s.sweepsSinceFirst));
    mix(seed, hashDouble(s.peakDB));
    mix(seed, hashDouble(s.lastDB));
    mix(seed, hashDouble(s.snrDB));
    mix(seed, s.recent.size());
    for (bool b : s.recent) {
        mix(seed, b ? 1 : 0);
    }
    mix(seed, std::hash<bool>{}(s.isInterference));
    // Unordered: the sum of the entries' hashes does not depend on the walk order.
    size_t votes = 0;
    for (const auto& [m, v] : s.modeVotes) {
        size_t e = std::hash<DemodMode>{}(m);
        mix(e, std::hash<int>{}(v));
        votes += e;
    }
    mix(seed, votes);
    mix(seed, qHash(s.modeReason));
    mix(seed, hashDouble(s.modeConfidence));
    mix(seed, hashDouble(s.offsetHz));
    mix(seed, hashDouble(s.channelSNR));
    return seed;
}

BandPanorama BandPanorama::make(const QString& presetID, int rangeIndex, ClosedRange range) {
    BandPanorama p;
    p.id = presetID + QLatin1Char('#') + QString::number(rangeIndex);
    p.presetID = presetID;
    p.range = range;
    p.resolution = kResolutionHz;
    // The extra cell holds the upper end: a 12 kHz range gives trunc(2.4) + 1 = 3 cells.
    const double cells = std::trunc((range.upper - range.lower) / kResolutionHz) + 1;
    // The size is checked before the cast, because converting a negative, NaN or huge double to
    // size_t is undefined; such ranges get a single cell.
    p.levels.assign(cells >= 1 && cells < 1e7 ? static_cast<size_t>(cells) : 1, kUnmeasuredDB);
    p.noiseFloor = -100;
    p.updated = distantPast();
    return p;
}
