// SPDX-License-Identifier: MIT
// When a push-to-talk channel is on the air: transmissions and pauses whose lengths vary around
// set means, drawn from a seed, as a pure function of time (a fixed pattern of 32 transmissions
// that repeats, entered at a seeded point so channels do not key together). Radios that share a
// channel can take turns on one pattern: each keys every turns-th transmission of it, so they
// never transmit at once.
#ifndef SONDRELIX_TESTING_KEYING_H
#define SONDRELIX_TESTING_KEYING_H

#include <cstdint>
#include <vector>

namespace sondrelix::signals {

class KeyingSchedule {
public:
    // Transmissions last onMeanS and pauses offMeanS on average (each between half and one and
    // a half times its mean). offMeanS <= 0: always on. With turns > 1 this radio keys only the
    // transmissions numbered turn, turn + turns, turn + 2 turns ... of the pattern (turn counted
    // from 0); the others belong to the radios it takes turns with.
    KeyingSchedule(double onMeanS, double offMeanS, uint64_t seed, int turns = 1, int turn = 0);

    struct Span {
        double start = 0.0;  // seconds
        double end = 0.0;
    };
    // The transmission going on at time t, or else the next one: the first that ends after t,
    // so stepping on from a transmission's end gives the next.
    Span spanAround(double t) const;
    // 0 .. 1: the carrier's level at time t, rising and falling over kRampS at each end of a
    // transmission as a transmitter's power stage does.
    double level(double t) const;
    bool alwaysOn() const { return m_spans.empty(); }

    static constexpr double kRampS = 0.005;

private:
    // Transmission `number` of the pattern counted over all periods (0: the first of the period
    // that starts at scene time -m_shift), in scene time.
    Span spanNumbered(int64_t number) const;

    std::vector<Span> m_spans;  // within one period, from 0
    double m_period = 1.0;
    double m_shift = 0.0;
    int64_t m_turns = 1;
    int64_t m_turn = 0;
};

}  // namespace sondrelix::signals

#endif  // SONDRELIX_TESTING_KEYING_H
