// SPDX-License-Identifier: MIT
#pragma once

// What the band scanner finds, as plain values: the signals it tracks, the band pictures and the
// report of one finished sweep. Readers always work on their own copies: the scan thread changes
// them only under the scanner's lock, and everyone else gets copies taken under that lock or
// handed over by value.

#include <cstddef>
#include <map>
#include <set>
#include <vector>

#include <QString>

#include "core/common/closed_range.h"
#include "core/radio/demod_mode.h"
#include "core/scanner/scan_time.h"

// One modulation guess of the hop analysis with its reason and weight (1 to 3).
struct ModeGuess {
    DemodMode mode;
    QString reason;
    int weight = 1;

    friend bool operator==(const ModeGuess&, const ModeGuess&) = default;
};

// One signal the scanner is tracking, identified by its channel frequency. Levels in dB relative
// to full scale, SNRs in dB above the detector's floor, frequencies and widths in Hz.
struct ActiveSignal {
    double frequency = 0;  // channel frequency: the key of the signal table
    QString presetID;
    DemodMode mode;
    double bandwidth = 0;  // first measurement, then 0.8 old + 0.2 new
    Timestamp firstSeen{};
    Timestamp lastSeen{};
    int hits = 0;              // completed sweeps in which it was detected
    int sweepsSinceFirst = 0;  // completed sweeps since it appeared, counting that one
    float peakDB = 0;
    float lastDB = 0;
    float snrDB = 0;
    std::vector<bool> recent;  // detected in each completed sweep since it appeared; last 60
    bool isInterference = false;
    std::map<DemodMode, int> modeVotes;  // walked in mode order: ties go to the earlier mode
    QString modeReason;
    double modeConfidence = 0;  // leader's votes / all votes
    // Of the latest detection. On a voice channel: the centre of the channel's power above the
    // noise floor minus frequency, and that power over the floor's in the same bins (dB); on a
    // broadcast the detector's centre and channel SNR.
    double offsetHz = 0;
    float channelSNR = 0;

    static constexpr size_t kRecentLength = 60;

    double id() const { return frequency; }

    bool isVoiceWidth() const { return bandwidth >= 4000; }
    double dutyCycle() const;
    // A data-width carrier that is on in almost every sweep.
    bool isLikelyDigital() const;
    // A broadcast is on the air all the time: one heard in a single sweep, however strong, is
    // more likely a sweep that held a hop's samples of the tuning before (a station shown at the
    // next hop's frequencies) than a station, so it needs two sweeps in a row.
    bool isBroadcast() const { return presetID == QStringLiteral("fm"); }
    // Detected in two completed sweeps one after the other, within the last 60.
    bool heardInARow() const;
    bool confirmed() const {
        return bandwidth >= 4000 && (isBroadcast() ? heardInARow() : (hits > 1 || snrDB >= 18));
    }
    // A confirmed signal the scanner has not marked as interference: what the screens count.
    bool counts() const { return confirmed() && !isInterference; }
    // A signal that counts and is not a likely data carrier: one worth offering to listen to.
    bool countsForListening() const { return counts() && !isLikelyDigital(); }

    // Adds the guess's weight and re-elects the leading mode.
    void vote(const ModeGuess& guess);

    friend bool operator==(const ActiveSignal&, const ActiveSignal&) = default;
};

std::size_t hashValue(const ActiveSignal& s);

template <>
struct std::hash<ActiveSignal> {
    size_t operator()(const ActiveSignal& s) const noexcept { return hashValue(s); }
};

// The live level strip of one band range, in 5 kHz cells.
struct BandPanorama {
    QString id;  // preset id, "#", range position from 0: "air#0"
    QString presetID;
    ClosedRange range;
    double resolution = 5000;
    std::vector<float> levels;  // dB; below -139 means never measured
    float noiseFloor = -100;
    Timestamp updated{};

    static constexpr double kResolutionHz = 5000;
    static constexpr float kUnmeasuredDB = -140;

    // A fresh strip: trunc(width / 5 kHz) + 1 cells at -140 dB, floor -100 dB, never updated.
    static BandPanorama make(const QString& presetID, int rangeIndex, ClosedRange range);

    friend bool operator==(const BandPanorama&, const BandPanorama&) = default;
};

struct SweepReport {
    struct Heard {
        double frequency = 0;
        QString presetID;
        DemodMode mode;
        float snrDB = 0;
        double offsetHz = 0;   // the carrier's place: the channel's power centre minus frequency
        float channelSNR = 0;  // the channel's power over the noise floor's in its bins, dB
        double bandwidth = 0;
        // offsetHz and channelSNR come from a hop that heard the carrier from its first frame to
        // its last; false when every hop of the sweep caught it keying up or down (or could not
        // measure it), and they are then the latest hop's.
        bool wholeHop = true;
        // The seconds this sighting stands for: the sweep's, and those of the sweeps just before
        // it that could not observe the channel (each channel is observed in every other sweep
        // at least). 0: the sweep's duration.
        double seconds = 0;

        friend bool operator==(const Heard&, const Heard&) = default;
    };
    struct Station {
        double frequency = 0;
        float snrDB = 0;

        friend bool operator==(const Station&, const Station&) = default;
    };

    Timestamp date{};
    double duration = 0;  // seconds from just before the first hop was tuned to date
    std::set<QString> presetIDs;
    std::vector<Heard> heard;
    std::vector<double> interference;
    std::vector<Station> stations;
    // The voice channels tracked by the scanner that this sweep observed whole and did not hear:
    // a transmission there went off the air since the sweep that last heard it.
    std::vector<double> silent;
};
