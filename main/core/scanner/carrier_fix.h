// SPDX-License-Identifier: MIT
#pragma once

// Where a voice channel's carrier sits and how strong it arrives, as one hop sees it: the
// fingerprint of a transmitter is built from these. The detector's own centre is the middle of
// the bins within 10 dB of its peak, and a narrow-FM voice keeps the carrier near full deviation
// most of the time: over the 18 ms of a hop the power often stands mostly on one side, and that
// centre then lies a deviation (4 kHz) from the carrier. The centre of all the power the channel
// holds above the noise floor is the mean frequency over the hop, which for FM follows only what
// the voice averages to over 18 ms (a few hundred hertz) and for AM is the carrier's line. No Qt.

#include <optional>

struct CarrierFix {
    double offsetHz = 0;   // the power's centre minus the channel frequency
    float levelDb = 0;     // that power over the noise floor's power in the same bins
    bool wholeHop = true;  // the carrier was on the air from the hop's first frame to its last
};

// The bins of one channel in a hop's spectrum (display order, lowest frequency first).
struct ChannelBins {
    int lo = 0;             // first bin
    int hi = 0;             // last bin, inclusive
    double channelBin = 0;  // the channel frequency, in (fractional) bins
    double binHz = 0;       // width of one bin
};

// A keying edge inside a hop leaves a frame at one end of it with less than this share of the
// hop's power: a voice at the ramp's start or end, or silent on one side of it.
constexpr double kWholeHopShare = 0.25;
// Below this level a frame's own noise can hold that share: such a hop tells nothing.
constexpr float kWholeHopMinDb = 6;

// Measures the channel in db (the hop's averaged spectrum, dB) over the noise floor `floor`
// (dB per bin). firstFrame and lastFrame, when given, are the spectra of the hop's first and last
// frames alone: a carrier that holds less than kWholeHopShare of its power in either was keyed
// up or down during the hop, and one weaker than kWholeHopMinDb cannot be told from one that
// was. Nothing when the channel holds no power above the floor.
std::optional<CarrierFix> measureCarrier(const float* db, const float* floor,
                                         const float* firstFrame, const float* lastFrame,
                                         const ChannelBins& bins);
