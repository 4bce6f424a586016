// SPDX-License-Identifier: MIT
// Frequency modulation by a recorded message rather than a sum of tones: a voice as a handheld
// transmitter sends it, for feeding real speech through a receiver.
#ifndef SONDRELIX_TESTING_SAMPLED_FM_H
#define SONDRELIX_TESTING_SAMPLED_FM_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "signals.h"

namespace sondrelix::signals {

// Instantaneous frequency = offset + deviation x message(t), the message given as samples at
// message_rate_hz (+-1 = full deviation) and taken between two samples by linear
// interpolation; once the message has run out the carrier stays on, unmodulated.
class SampledFmSource : public Source {
public:
    SampledFmSource(const Clock& clock, double offset_hz, double amplitude,
                    std::vector<float> message, double message_rate_hz, double deviation_hz);
    void generate(float* iq, size_t pairs) override;
    // Seconds of message.
    double duration() const;

private:
    Clock m_clock;
    double m_offsetHz, m_amplitude;
    std::vector<float> m_message;
    double m_messageRateHz, m_deviationHz;
    double m_phase = 0.0;
    uint64_t m_n = 0;
};

// A handheld's audio chain for a voice at `rate_hz`: the level brought to a peak of 1, a
// low-pass at 3 kHz, pre-emphasis matching the receivers' 300 us voice de-emphasis (with its
// lift stopped at 6 kHz), a soft limiter (tanh of `drive` times the signal, scaled so that 1
// stays 1), then the low-pass again so the limiter's products stay in the channel. The result
// is the message for SampledFmSource: +-1 at full deviation.
std::vector<float> handheldVoice(const std::vector<float>& voice, double rate_hz,
                                 double drive = 3.0);

}  // namespace sondrelix::signals

#endif  // SONDRELIX_TESTING_SAMPLED_FM_H
