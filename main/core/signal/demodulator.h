// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/radio/demod_mode.h"

struct msid_demod;
class PilotMeter;
class RDSDecoder;

// The application's handle on the demodulator kernel: complex baseband at the capture rate in,
// 48 kHz audio out (volume, squelch and the +-1 clamp already applied). In wide FM each block's
// 240 kHz multiplex goes to the attached pilot meter and RDS decoder, on the caller's thread,
// inside process(). Not thread-safe: the DSP worker drives it on the DSP thread.
class Demodulator {
public:
    static constexpr double kAudioRate = 48000.0;
    static constexpr double kMidRate = 240000.0;  // the multiplex rate

    // inputRate must be a whole multiple of 480 kHz (within 1 Hz); anything else throws
    // std::invalid_argument ("demodulator: rate ... is not a multiple of 480 kHz").
    Demodulator(double inputRate, DemodMode mode);
    ~Demodulator();
    Demodulator(const Demodulator&) = delete;
    Demodulator& operator=(const Demodulator&) = delete;

    double inputRate() const { return m_inputRate; }
    DemodMode mode() const { return m_mode; }
    // The bandwidth in effect (Hz), as clamped by the kernel.
    double bandwidth() const { return m_bandwidth; }

    // No bandwidth: the mode's default.
    void setMode(DemodMode mode, std::optional<double> bandwidthHz = std::nullopt);
    void setOffset(double offsetHz);  // wanted channel minus tuned centre
    void setDcRemoval(bool on);

    float squelchDB() const { return m_squelchDB; }
    void setSquelchDB(float db);
    float volume() const { return m_volume; }
    void setVolume(float gain);
    double deemphasis() const { return m_deemphasis; }
    void setDeemphasis(double tauS);

    float channelPower() const;  // dB, last block
    bool squelchOpen() const;

    // Attached listeners of the wide-FM multiplex (none by default).
    std::shared_ptr<PilotMeter> pilotMeter;
    std::shared_ptr<RDSDecoder> rds;

    // Demodulates `pairs` interleaved I/Q pairs and appends the audio produced.
    void process(const float* iq, size_t pairs, std::vector<float>& audio);
    // The same for separate I and Q arrays; the shorter count is used.
    void process(std::span<const float> re, std::span<const float> im, std::vector<float>& audio);

    // Clears the filter histories and demodulator states; keeps the settings.
    void reset();

private:
    double m_inputRate;
    msid_demod* m_kernel = nullptr;
    DemodMode m_mode;
    double m_bandwidth = 0.0;
    std::vector<float> m_interleaved;
    std::vector<float> m_scratch;
    float m_squelchDB = -150.0f;
    float m_volume = 0.7f;
    double m_deemphasis = 50e-6;
};
