// SPDX-License-Identifier: MIT
// Test signal generators: complex baseband as a receiver would deliver it (interleaved float I/Q,
// full scale 1.0) for carriers, wide FM broadcasts with stereo multiplex and RDS, narrow FM, AM,
// single sideband and Mode S bursts; white noise at a set level; a receiver clock error; and
// writers for I/Q files. Plain C++, no Qt. Written from the signal definitions alone and sharing
// no code with the receiver library, so the two can check each other.
//
// Conventions: a generator is a stateful source; generate() continues where the previous call
// stopped, so a long signal can be produced in blocks without holding it all in memory. Phases
// and times are kept in 64-bit. Every source is deterministic (noise takes an explicit seed).
#ifndef SONDRELIX_TESTING_SIGNALS_H
#define SONDRELIX_TESTING_SIGNALS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace sondrelix::signals {

// ---- sample clock --------------------------------------------------------------------------

// What the receiver's clock does to a signal. A clock that runs fast by `ppm` makes the true
// sample rate rate_hz * (1 + ppm 1e-6) and tunes the local oscillator to centre_hz * (1 + ppm
// 1e-6): every modulation frequency looks lower by that factor and the carrier moves by
// -centre_hz * ppm 1e-6.
struct Clock {
    double rate_hz = 2'400'000.0;  // nominal sample rate
    double ppm = 0.0;              // clock error, parts per million (positive: fast)
    double centre_hz = 0.0;        // tuned centre (only matters with a clock error)

    double trueRate() const { return rate_hz * (1.0 + ppm * 1e-6); }
    // Baseband frequency at which a carrier `offset_hz` above the centre appears.
    double basebandHz(double offset_hz) const { return offset_hz - centre_hz * ppm * 1e-6; }
};

// A sum of audio tones (Hz, peak amplitude), evaluated at time t.
struct Tone {
    double hz = 1000.0;
    double amplitude = 1.0;
    double phase = 0.0;  // radians at t = 0
};
using Audio = std::vector<Tone>;
double audioAt(const Audio& audio, double t);
// One tone as an Audio.
Audio tone(double hz, double amplitude = 1.0);

// ---- sources -------------------------------------------------------------------------------

class Source {
public:
    virtual ~Source() = default;
    // Writes `pairs` interleaved I/Q pairs.
    virtual void generate(float* iq, size_t pairs) = 0;
    // Convenience: the next `pairs` pairs as a new vector (2 x pairs floats).
    std::vector<float> take(size_t pairs);
};

// An unmodulated carrier: amplitude x exp(j (2 pi f t + phase)).
class CarrierSource : public Source {
public:
    CarrierSource(const Clock& clock, double offset_hz, double amplitude, double phase = 0.0);
    void generate(float* iq, size_t pairs) override;

private:
    Clock m_clock;
    double m_offsetHz, m_amplitude, m_phase;
    uint64_t m_n = 0;
};

// Frequency modulation by an audio signal: instantaneous frequency = offset + deviation x audio.
// With pre-emphasis (tau_s > 0) each tone is lifted by |1 + j 2 pi f tau| and advanced by its
// phase, exactly as the analogue 1 + s tau network would.
class FmSource : public Source {
public:
    FmSource(const Clock& clock, double offset_hz, double amplitude, Audio audio,
             double deviation_hz, double preemphasis_tau_s = 0.0);
    void generate(float* iq, size_t pairs) override;

private:
    Clock m_clock;
    double m_offsetHz, m_amplitude, m_deviationHz;
    Audio m_audio;
    double m_phase = 0.0;
    uint64_t m_n = 0;
};

// Double-sideband AM with carrier: amplitude x (1 + depth x audio) at the offset.
class AmSource : public Source {
public:
    AmSource(const Clock& clock, double offset_hz, double amplitude, Audio audio, double depth);
    void generate(float* iq, size_t pairs) override;

private:
    Clock m_clock;
    double m_offsetHz, m_amplitude, m_depth;
    Audio m_audio;
    uint64_t m_n = 0;
};

// Single sideband with suppressed carrier: each audio tone becomes one complex tone at
// carrier + f (upper) or carrier - f (lower), scaled by `amplitude`.
class SsbSource : public Source {
public:
    SsbSource(const Clock& clock, double carrier_offset_hz, double amplitude, Audio audio,
              bool upper);
    void generate(float* iq, size_t pairs) override;

private:
    Clock m_clock;
    double m_offsetHz, m_amplitude;
    Audio m_audio;
    bool m_upper;
    uint64_t m_n = 0;
};

// ---- RDS -----------------------------------------------------------------------------------

// Offset words of the five block positions.
enum class RdsOffset { A, B, C, Cprime, D };
inline constexpr double kRdsBitRate = 1187.5;

// 10-bit check word of 16 data bits (generator x^10 + x^8 + x^7 + x^5 + x^4 + x^3 + 1).
uint16_t rdsCheckword(uint16_t data);
// A 26-bit block: data << 10 | (check word XOR offset word).
uint32_t rdsBlock(uint16_t data, RdsOffset offset);

// One group: four 16-bit blocks; version B carries C' in the third position.
struct RdsGroup {
    std::array<uint16_t, 4> blocks{};
    bool versionB = false;
};
// The 104 bits of a group, most significant first, block A to D.
void appendGroupBits(const RdsGroup& group, std::vector<uint8_t>& bits);

struct RdsStation {
    uint16_t pi = 0xC201;
    int pty = 10;                 // programme type 0..31
    bool tp = true;               // traffic programme
    std::string ps = "SONDRLIX";  // programme service name, padded or cut to 8 bytes
    std::string rt;               // RadioText, at most 64 bytes; a carriage return ends it
    bool abFlag = false;          // RadioText A/B flag
};

// Group 0A (basic tuning: PS segment 0..3, two characters) and 0B (PI repeated in C').
RdsGroup rdsGroup0A(const RdsStation& station, int segment);
RdsGroup rdsGroup0B(const RdsStation& station, int segment);
// Group 2A (RadioText, four characters of segment 0..15) and 2B (two characters, 0..15).
RdsGroup rdsGroup2A(const RdsStation& station, int segment);
RdsGroup rdsGroup2B(const RdsStation& station, int segment);

// Encoder that cycles through a station's groups: the four PS segments (0A), then two RadioText
// segments (2A), repeatedly. RadioText shorter than 64 bytes is sent up to and including a
// carriage return.
class RdsEncoder {
public:
    explicit RdsEncoder(RdsStation station);
    RdsGroup nextGroup();
    // Appends whole groups until `bits` holds at least `count` bits.
    void fill(std::vector<uint8_t>& bits, size_t count);
    RdsStation& station() { return m_station; }

private:
    RdsStation m_station;
    int m_slot = 0;
    int m_rtSegment = 0;
};

// Differentially encoded biphase at 1187.5 bit/s on a 57 kHz carrier locked to the third
// harmonic of a 19 kHz pilot, sampled at the given times. Bits are taken from `bits` in order;
// when they run out, `more` (if set) is asked to append further bits.
class RdsModulator {
public:
    explicit RdsModulator(std::vector<uint8_t> bits, RdsEncoder* more = nullptr);
    // The subcarrier (peak 1.0) at time t; t must not decrease between calls.
    double at(double t);
    // The differential symbol polarity (+1 / -1, 0 after the last bit) at time t: at(t) is
    // polarity(t) x sin(2 pi 1187.5 t) x sin(2 pi 57000 t).
    int polarity(double t);
    size_t bitsSent() const { return m_bitIndex; }

private:
    std::vector<uint8_t> m_bits;
    RdsEncoder* m_more;
    size_t m_bitIndex = 0;  // bit currently being sent
    int m_level = 1;        // differential encoder state (+1 / -1)
    bool m_started = false;
};

// FM multiplex at 240 kHz (1.0 = 120 kHz deviation, as a wide-FM demodulator delivers it) with
// a pilot and an RDS subcarrier only; for driving an RDS decoder directly.
std::vector<float> rdsMultiplex(const std::vector<uint8_t>& bits, double rds_deviation_hz = 3000.0,
                                double pilot_deviation_hz = 6750.0, double rate_hz = 240000.0);

// ---- wide FM broadcast ---------------------------------------------------------------------

struct WfmProgram {
    Audio left;                     // tones of the left channel (peak 1.0 = full audio)
    Audio right;                    // tones of the right channel
    bool stereo = true;             // pilot and L-R on 38 kHz
    double deviation_hz = 75000.0;  // peak deviation of the whole multiplex
    double audio_share = 0.86;      // share of the deviation the audio may use
    double pilot_deviation_hz = 6750.0;
    double preemphasis_tau_s = 50e-6;  // 0: none
    bool rds = false;
    double rds_deviation_hz = 3000.0;
    RdsStation station;
};

// A broadcast station: multiplex = share x ((L+R)/2 + (L-R)/2 sin(2 wp t)) (in units of the
// deviation) + pilot sin(wp t) + RDS; frequency-modulated onto a carrier at the offset.
class WfmSource : public Source {
public:
    WfmSource(const Clock& clock, double offset_hz, double amplitude, WfmProgram program);
    void generate(float* iq, size_t pairs) override;
    // Multiplex (Hz of deviation) at time t, for checking a demodulator's output.
    double multiplexHz(double t);
    RdsEncoder& encoder() { return m_encoder; }

private:
    Clock m_clock;
    double m_offsetHz, m_amplitude;
    WfmProgram m_program;
    Audio m_left, m_right;  // pre-emphasised
    RdsEncoder m_encoder;
    RdsModulator m_rds;
    double m_phase = 0.0;
    uint64_t m_n = 0;
    // Sines of the tones, pilot and RDS clock by rotating phasors, re-anchored exactly every
    // block so no error builds up (sin/cos per sample made long signals slow to make).
    struct Rotor {
        double re = 1.0, im = 0.0, step_re = 1.0, step_im = 0.0;
    };
    std::vector<Rotor> m_rotors;
};

// ---- Mode S --------------------------------------------------------------------------------

// Mode S parity of the first `bits` - 24 bits (CRC-24, generator 0xFFF409), bit by bit.
uint32_t modesParity(const uint8_t* msg, int bits);
// A 14-byte extended squitter: DF17, capability 5, the 24-bit address and 7 ME bytes, with the
// parity in the last three bytes.
std::array<uint8_t, 14> modesSquitter(uint32_t icao, const std::array<uint8_t, 7>& me,
                                      int downlink_format = 17);
// Parses a message written as hex ("8D4840D6202CC371C32CE0576098").
std::vector<uint8_t> fromHex(const std::string& hex);

inline constexpr double kModesRate = 6'000'000.0;
inline constexpr size_t kModesFrameSamples = 720;  // 8 us preamble + 112 us data at 6 MS/s

// Adds the pulse-position burst of `msg` (`bytes` long) to magnitudes starting at `pos`: four
// preamble pulses of 0.5 us at 0, 1, 3.5 and 4.5 us, then one 0.5 us pulse per bit (first half
// for 1, second half for 0). Each pulse is 3 samples of `amplitude`. Samples beyond the end of
// `mag` are dropped.
void addModesBurst(std::vector<float>& mag, size_t pos, const uint8_t* msg, size_t bytes,
                   float amplitude);
// The same burst as I/Q: the pulses carry a carrier at `offset_hz` with the given start phase.
void addModesBurstIq(std::vector<float>& iq, size_t pos, const uint8_t* msg, size_t bytes,
                     float amplitude, double offset_hz = 0.0, double phase = 0.0);

// ---- scenes --------------------------------------------------------------------------------

// The sum of several sources plus complex white noise of a set total power (0: none): a band as
// a receiver would see it.
class MixSource : public Source {
public:
    explicit MixSource(double noise_power = 0.0, uint64_t seed = 1);
    // Takes ownership; returns the source for further set-up.
    Source& add(std::unique_ptr<Source> source);
    void generate(float* iq, size_t pairs) override;

private:
    std::vector<std::unique_ptr<Source>> m_sources;
    std::vector<float> m_scratch;
    double m_noisePower;
    std::mt19937_64 m_rng;
};

// Extended squitters as I/Q at the clock's rate (6 MS/s for the Mode S detector): the messages in
// turn, one every `interval_s`, on a carrier at `offset_hz` with pulse amplitude `amplitude`.
class ModesSource : public Source {
public:
    ModesSource(const Clock& clock, double offset_hz, float amplitude,
                std::vector<std::array<uint8_t, 14>> messages, double interval_s);
    void generate(float* iq, size_t pairs) override;
    // Messages whose bursts have been written in full so far.
    size_t sent() const { return m_sent; }

private:
    Clock m_clock;
    double m_offsetHz;
    float m_amplitude;
    std::vector<std::array<uint8_t, 14>> m_messages;
    double m_interval;
    uint64_t m_n = 0;
    size_t m_sent = 0;
};

// ---- noise ---------------------------------------------------------------------------------

// Adds complex white Gaussian noise of total power `power` (I and Q each power / 2).
void addNoise(std::vector<float>& iq, double power, uint64_t seed);
void addNoise(float* iq, size_t pairs, double power, std::mt19937_64& rng);
// Noise on magnitudes as a detector of |I + jQ| sees it: each m becomes |m + n| with complex
// Gaussian noise n of total power `power`.
void addNoiseToMagnitude(std::vector<float>& mag, double power, uint64_t seed);
// Total noise power (over the whole sample rate) that gives `snr_db` for a signal of
// `signal_power` measured in `bandwidth_hz`.
double noisePowerForSnr(double signal_power, double snr_db, double rate_hz, double bandwidth_hz);
// Mean power of interleaved I/Q.
double meanPower(const std::vector<float>& iq);

// ---- file writers --------------------------------------------------------------------------

// Interleaved I/Q as little-endian 32-bit floats. false on an I/O error.
bool writeIqFloat(const std::string& path, const std::vector<float>& iq);
// Interleaved I/Q as little-endian signed 16-bit: x 32767, rounded half away from zero,
// clamped to -32768..32767 (NaN becomes 0).
bool writeIqInt16(const std::string& path, const std::vector<float>& iq);
std::vector<int16_t> toInt16(const std::vector<float>& iq);

}  // namespace sondrelix::signals

#endif  // SONDRELIX_TESTING_SIGNALS_H
