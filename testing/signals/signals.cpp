// SPDX-License-Identifier: MIT
#include "signals.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <utility>

namespace sondrelix::signals {

namespace {

// Synthesises radio test signals as interleaved I/Q floats: plain and modulated carriers, stereo
// broadcast FM with RDS, Mode S bursts, and noise, with helpers to mix, measure and save them.
// Apart from MixSource, which sums the others and adds noise last, the sources keep a sample
// counter across generate calls, so blocks of different sizes join seamlessly. Fixed frequencies
// take their phase from that counter, while frequency-modulated carriers accumulate it. RDS runs
// from station to groups, to checked blocks, to bits, and the modulator draws further groups from
// its encoder as time advances.
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kPilotHz = 19000.0;

// Phase of frequency f at sample n of rate r, reduced exactly in 64-bit.
double phaseAt(double f, uint64_t n, double rate) {
    // Whole cycles are dropped before scaling, which leaves a phase from 0 to 2 pi. Because floor
    // rounds down, negative frequencies work too: -0.25 cycles becomes 0.75.
    const double cycles = f * static_cast<double>(n) / rate;
    return kTwoPi * (cycles - std::floor(cycles));
}

// Keeps an accumulated phase within +-pi, so that adding a small step to it stays precise however
// long the signal runs.
double wrap(double phase) {
    return std::remainder(phase, kTwoPi);
}

}  // namespace

// The sum is not limited: two tones of amplitude 1 can reach 2, and a modulator then exceeds its
// nominal deviation or depth. No tones give 0.
double audioAt(const Audio& audio, double t) {
    double sum = 0.0;
    for (const Tone& tone : audio) {
        sum += tone.amplitude * std::sin(kTwoPi * tone.hz * t + tone.phase);
    }
    return sum;
}

Audio tone(double hz, double amplitude) {
    Audio a(1);
    a[0].hz = hz;
    a[0].amplitude = amplitude;
    return a;
}

// Advances the source as a direct generate call does, so two calls return adjacent stretches of
// the signal.
std::vector<float> Source::take(size_t pairs) {
    std::vector<float> iq(2 * pairs);
    generate(iq.data(), pairs);
    return iq;
}

// ---- carriers and analogue modulations ----------------------------------------------------

CarrierSource::CarrierSource(const Clock& clock, double offset_hz, double amplitude, double phase)
    : m_clock(clock), m_offsetHz(offset_hz), m_amplitude(amplitude), m_phase(phase) {}

void CarrierSource::generate(float* iq, size_t pairs) {
    const double f = m_clock.basebandHz(m_offsetHz);
    const double rate = m_clock.trueRate();
    for (size_t k = 0; k < pairs; ++k, ++m_n) {
        // Here m_phase is a fixed starting phase that is never updated; the FM sources use theirs
        // as a running total.
        const double ph = phaseAt(f, m_n, rate) + m_phase;
        iq[2 * k] = static_cast<float>(m_amplitude * std::cos(ph));
        iq[2 * k + 1] = static_cast<float>(m_amplitude * std::sin(ph));
    }
}

FmSource::FmSource(const Clock& clock, double offset_hz, double amplitude, Audio audio,
                   double deviation_hz, double preemphasis_tau_s)
    : m_clock(clock),
      m_offsetHz(offset_hz),
      m_amplitude(amplitude),
      m_deviationHz(deviation_hz),
      m_audio(std::move(audio)) {
    // Pre-emphasis 1 + j w tau is applied to each tone as a gain and a phase shift, so no filter
    // has to run or settle. With tau = 75 us, a tone at 2,122 Hz has w tau = 1 and gets a gain of
    // 1.414 and a shift of 45 degrees. A tau of 0 leaves the tones flat.
    if (preemphasis_tau_s > 0.0) {
        for (Tone& tone : m_audio) {
            const std::complex<double> h(1.0, kTwoPi * tone.hz * preemphasis_tau_s);
            tone.amplitude *= std::abs(h);
            tone.phase += std::arg(h);
        }
    }
}

void FmSource::generate(float* iq, size_t pairs) {
    const double rate = m_clock.trueRate();
    const double f0 = m_clock.basebandHz(m_offsetHz);
    for (size_t k = 0; k < pairs; ++k, ++m_n) {
        const double t = static_cast<double>(m_n) / rate;
        iq[2 * k] = static_cast<float>(m_amplitude * std::cos(m_phase));
        iq[2 * k + 1] = static_cast<float>(m_amplitude * std::sin(m_phase));
        // The sample above uses the phase reached so far; this frequency decides where the next
        // one lands. A change of frequency therefore bends the phase but never makes it jump.
        const double f = f0 + m_deviationHz * audioAt(m_audio, t);
        m_phase = wrap(m_phase + kTwoPi * f / rate);
    }
}

AmSource::AmSource(const Clock& clock, double offset_hz, double amplitude, Audio audio,
                   double depth)
    : m_clock(clock),
      m_offsetHz(offset_hz),
      m_amplitude(amplitude),
      m_depth(depth),
      m_audio(std::move(audio)) {}

void AmSource::generate(float* iq, size_t pairs) {
    const double rate = m_clock.trueRate();
    const double f0 = m_clock.basebandHz(m_offsetHz);
    for (size_t k = 0; k < pairs; ++k, ++m_n) {
        const double t = static_cast<double>(m_n) / rate;
        // With depth 0.5 and audio peaking at 1, the envelope runs from 0.5 to 1.5 times the
        // amplitude. Once depth times audio falls below -1 it turns negative, which flips the
        // carrier's phase.
        const double env = m_amplitude * (1.0 + m_depth * audioAt(m_audio, t));
        const double ph = phaseAt(f0, m_n, rate);
        iq[2 * k] = static_cast<float>(env * std::cos(ph));
        iq[2 * k + 1] = static_cast<float>(env * std::sin(ph));
    }
}

SsbSource::SsbSource(const Clock& clock, double carrier_offset_hz, double amplitude, Audio audio,
                     bool upper)
    : m_clock(clock),
      m_offsetHz(carrier_offset_hz),
      m_amplitude(amplitude),
      m_audio(std::move(audio)),
      m_upper(upper) {}

void SsbSource::generate(float* iq, size_t pairs) {
    const double rate = m_clock.trueRate();
    const double f0 = m_clock.basebandHz(m_offsetHz);
    for (size_t k = 0; k < pairs; ++k, ++m_n) {
        double re = 0.0, im = 0.0;
        for (const Tone& tone : m_audio) {
            // Each tone becomes a single carrier beside the suppressed one. The lower sideband
            // negates the phase as well as the frequency, which makes it the mirror image of the
            // upper. Without tones the output is silent.
            const double f = f0 + (m_upper ? tone.hz : -tone.hz);
            const double ph = phaseAt(f, m_n, rate) + (m_upper ? tone.phase : -tone.phase);
            re += tone.amplitude * std::cos(ph);
            im += tone.amplitude * std::sin(ph);
        }
        iq[2 * k] = static_cast<float>(m_amplitude * re);
        iq[2 * k + 1] = static_cast<float>(m_amplitude * im);
    }
}

// ---- RDS ----------------------------------------------------------------------------------

namespace {

// The word is XORed into a block's checkword, which lets a receiver recognise the block's position
// in the group and so find where groups begin.
uint16_t offsetWord(RdsOffset offset) {
    switch (offset) {
        case RdsOffset::A:
            return 0x0FC;
        case RdsOffset::B:
            return 0x198;
        case RdsOffset::C:
            return 0x168;
        case RdsOffset::Cprime:
            return 0x350;
        case RdsOffset::D:
            return 0x1B4;
    }
    return 0;
}

// Names shorter than the eight characters sent are padded with spaces.
char psChar(const RdsStation& s, int i) {
    return i < static_cast<int>(s.ps.size()) ? s.ps[static_cast<size_t>(i)] : ' ';
}

// RadioText as sent: up to 64 bytes, ended by a carriage return when shorter.
std::string rtSent(const RdsStation& s) {
    // "HELLO" becomes 6 bytes with its carriage return; a text of 64 bytes gets none, and one that
    // already contains a return is left alone.
    std::string rt = s.rt.substr(0, 64);
    if (rt.size() < 64 && rt.find('\r') == std::string::npos) {
        rt.push_back('\r');
    }
    return rt;
}

char rtChar(const std::string& rt, size_t i) {
    return i < rt.size() ? rt[i] : ' ';
}

// Group type sits in bits 15 to 12, the version in bit 11, TP in bit 10, PTY in bits 9 to 5 and
// the group's own field below. Type 2 version A with PTY 10 and low bits 3 gives 0x2143. PTY and
// the low field are masked so they cannot spill into their neighbours.
uint16_t blockB(const RdsStation& s, int type, bool versionB, int low5) {
    return static_cast<uint16_t>((type << 12) | (versionB ? 0x800 : 0) | (s.tp ? 0x400 : 0)
                                 | ((s.pty & 31) << 5) | (low5 & 31));
}

// The casts to uint8_t matter for characters above 0x7F: a signed char would be sign-extended, and
// the low one would overwrite the high byte with ones.
uint16_t pair(char hi, char lo) {
    return static_cast<uint16_t>((static_cast<uint8_t>(hi) << 8) | static_cast<uint8_t>(lo));
}

}  // namespace

uint16_t rdsCheckword(uint16_t data) {
    // Polynomial division of data x^10 by x^10 + x^8 + x^7 + x^5 + x^4 + x^3 + 1, bit by bit.
    constexpr uint32_t kPoly = 0x5B9;  // 101 1011 1001
    uint32_t reg = static_cast<uint32_t>(data) << 10;
    // Each step clears the highest remaining data bit by lining up the polynomial's top bit with
    // it, so after bit 10 only the ten-bit remainder is left. For data 1 the register is 0x400,
    // and one XOR leaves 0x1B9.
    for (int bit = 25; bit >= 10; --bit) {
        if (reg & (1u << bit)) {
            reg ^= kPoly << (bit - 10);
        }
    }
    return static_cast<uint16_t>(reg & 0x3FF);
}

uint32_t rdsBlock(uint16_t data, RdsOffset offset) {
    // Data fills bits 25 to 10 and the offset checkword bits 9 to 0. Data 1 with offset A gives
    // 0x1B9 ^ 0x0FC = 0x145, hence block 0x545.
    return (static_cast<uint32_t>(data) << 10) | (rdsCheckword(data) ^ offsetWord(offset));
}

void appendGroupBits(const RdsGroup& group, std::vector<uint8_t>& bits) {
    // Version B groups repeat the PI code in the third block, and offset C' tells the receiver so.
    const RdsOffset offsets[4] = {RdsOffset::A, RdsOffset::B,
                                  group.versionB ? RdsOffset::Cprime : RdsOffset::C, RdsOffset::D};
    for (int b = 0; b < 4; ++b) {
        const uint32_t block = rdsBlock(group.blocks[static_cast<size_t>(b)], offsets[b]);
        // Most significant bit first, as transmitted; four blocks of 26 bits make 104 per group.
        for (int i = 25; i >= 0; --i) {
            bits.push_back(static_cast<uint8_t>((block >> i) & 1));
        }
    }
}

RdsGroup rdsGroup0A(const RdsStation& s, int segment) {
    // Segments wrap at four, two characters each: segment 2 carries characters 4 and 5. Only the
    // segment goes into the low bits of block B, so the flags that share them are sent as 0.
    segment &= 3;
    RdsGroup g;
    g.blocks[0] = s.pi;
    g.blocks[1] = blockB(s, 0, false, segment);
    g.blocks[2] = 0xE0CD;  // alternative frequencies: filler codes
    g.blocks[3] = pair(psChar(s, 2 * segment), psChar(s, 2 * segment + 1));
    return g;
}

RdsGroup rdsGroup0B(const RdsStation& s, int segment) {
    // Starts from the 0A group for the name characters, then replaces the parts that differ: the
    // version bit, and the PI code in place of the alternative frequencies.
    RdsGroup g = rdsGroup0A(s, segment);
    g.versionB = true;
    g.blocks[1] = blockB(s, 0, true, segment & 3);
    g.blocks[2] = s.pi;
    return g;
}

RdsGroup rdsGroup2A(const RdsStation& s, int segment) {
    segment &= 15;
    const std::string rt = rtSent(s);
    const size_t at = static_cast<size_t>(segment) * 4;
    RdsGroup g;
    g.blocks[0] = s.pi;
    // Bit 4 is the text A/B flag; a receiver takes a change in it as the start of a new text and
    // clears the old one.
    g.blocks[1] = blockB(s, 2, false, (s.abFlag ? 0x10 : 0) | segment);
    g.blocks[2] = pair(rtChar(rt, at), rtChar(rt, at + 1));
    g.blocks[3] = pair(rtChar(rt, at + 2), rtChar(rt, at + 3));
    return g;
}

RdsGroup rdsGroup2B(const RdsStation& s, int segment) {
    segment &= 15;
    // This version carries two characters per segment, so 16 segments hold only 32. That is why
    // the text is cut here and not by rtSent, which allows 64.
    std::string rt = s.rt.substr(0, 32);
    if (rt.size() < 32 && rt.find('\r') == std::string::npos) {
        rt.push_back('\r');
    }
    const size_t at = static_cast<size_t>(segment) * 2;
    RdsGroup g;
    g.versionB = true;
    g.blocks[0] = s.pi;
    g.blocks[1] = blockB(s, 2, true, (s.abFlag ? 0x10 : 0) | segment);
    g.blocks[2] = s.pi;
    g.blocks[3] = pair(rtChar(rt, at), rtChar(rt, at + 1));
    return g;
}

RdsEncoder::RdsEncoder(RdsStation station) : m_station(std::move(station)) {}

RdsGroup RdsEncoder::nextGroup() {
    // Six slots per cycle: PS segments 0..3, then two RadioText segments.
    const int slot = m_slot;
    m_slot = (m_slot + 1) % 6;
    // Without RadioText, slots 4 and 5 send name segments 0 and 1 again, so the stream has no
    // gaps.
    if (slot < 4 || m_station.rt.empty()) {
        return rdsGroup0A(m_station, slot % 4);
    }
    // Rounds up to whole segments: the 6 bytes of "HELLO" with its return need 2. The text is not
    // empty here, so the modulus below is at least 1. The text position carries over from one
    // six-slot cycle to the next.
    const int segments = static_cast<int>((rtSent(m_station).size() + 3) / 4);
    const RdsGroup g = rdsGroup2A(m_station, m_rtSegment);
    m_rtSegment = (m_rtSegment + 1) % segments;
    return g;
}

// Appends whole groups only, so the result can overshoot count: asking for 1 bit of an empty
// vector yields 104. The next call then continues on a group boundary.
void RdsEncoder::fill(std::vector<uint8_t>& bits, size_t count) {
    while (bits.size() < count) {
        appendGroupBits(nextGroup(), bits);
    }
}

// The encoder is held by pointer and must outlive the modulator. Without one, the signal falls to
// zero after the given bits.
RdsModulator::RdsModulator(std::vector<uint8_t> bits, RdsEncoder* more)
    : m_bits(std::move(bits)), m_more(more) {}

double RdsModulator::at(double t) {
    return polarity(t) * std::sin(kTwoPi * kRdsBitRate * t) * std::sin(kTwoPi * 3.0 * kPilotHz * t);
}

// Times must be non-negative and must not go backwards, since the level depends on the bits
// already passed and the index only moves forward.
int RdsModulator::polarity(double t) {
    const auto bit = static_cast<size_t>(std::floor(t * kRdsBitRate));
    // The first call may come at a later time than 0. It goes straight to the current bit as if
    // the level before it were +1, which is harmless because differential coding carries data only
    // in the reversals.
    if (!m_started) {
        m_started = true;
        m_bitIndex = bit;
        if (m_more != nullptr && m_bits.size() <= bit) {
            m_more->fill(m_bits, bit + 1);
        }
        m_level = (m_bitIndex < m_bits.size() && m_bits[m_bitIndex]) ? -1 : 1;
    }
    while (m_bitIndex < bit) {
        ++m_bitIndex;
        if (m_more != nullptr && m_bits.size() <= m_bitIndex) {
            // The bits run out one at a time, so the size equals the index here and asking for 104
            // more adds exactly one group.
            m_more->fill(m_bits, m_bitIndex + 104);
        }
        // Differential encoding: a 1 reverses the symbol's polarity.
        if (m_bitIndex < m_bits.size() && m_bits[m_bitIndex]) {
            m_level = -m_level;
        }
    }
    // Biphase symbol: one cycle of the bit-rate sine (positive half, then negative half), on a
    // 57 kHz carrier locked to the third harmonic of the pilot.
    return m_bitIndex < m_bits.size() ? m_level : 0;
}

std::vector<float> rdsMultiplex(const std::vector<uint8_t>& bits, double rds_deviation_hz,
                                double pilot_deviation_hz, double rate_hz) {
    RdsModulator mod(bits);
    // Two bit periods are added after the last bit, so that a receiver's filters and decoder can
    // finish with it.
    const auto n = static_cast<size_t>(
        std::ceil(static_cast<double>(bits.size() + 2) / kRdsBitRate * rate_hz));
    std::vector<float> out(n);
    for (size_t k = 0; k < n; ++k) {
        const double t = static_cast<double>(k) / rate_hz;
        const double hz =
            rds_deviation_hz * mod.at(t) + pilot_deviation_hz * std::sin(kTwoPi * kPilotHz * t);
        // Full scale is a deviation of 120 kHz: a pilot of 7.5 kHz alone peaks at 0.0625.
        out[k] = static_cast<float>(hz / 120000.0);
    }
    return out;
}

// ---- wide FM broadcast --------------------------------------------------------------------

WfmSource::WfmSource(const Clock& clock, double offset_hz, double amplitude, WfmProgram program)
    : m_clock(clock),
      m_offsetHz(offset_hz),
      m_amplitude(amplitude),
      m_program(std::move(program)),
      m_left(m_program.left),
      m_right(m_program.right),
      m_encoder(m_program.station),
      m_rds({}, &m_encoder) {
    // Only the working copies m_left and m_right are pre-emphasised; the tones in m_program stay
    // as given. The source must stay where it was built, because m_rds points to its m_encoder
    // member.
    if (m_program.preemphasis_tau_s > 0.0) {
        for (Audio* a : {&m_left, &m_right}) {
            for (Tone& tone : *a) {
                const std::complex<double> h(1.0, kTwoPi * tone.hz * m_program.preemphasis_tau_s);
                tone.amplitude *= std::abs(h);
                tone.phase += std::arg(h);
            }
        }
    }
}

// Computes directly what generate computes with rotors, so a change to the multiplex belongs in
// both. It also moves the shared m_rds forward, which means its times must not go back behind
// those already rendered.
double WfmSource::multiplexHz(double t) {
    const double l = audioAt(m_left, t);
    const double r = audioAt(m_right, t);
    const WfmProgram& p = m_program;
    double audio = (l + r) / 2.0;
    double hz = 0.0;
    if (p.stereo) {
        const double pilot = kTwoPi * kPilotHz * t;
        // The difference signal rides on 38 kHz, twice the pilot's phase, so a receiver can
        // rebuild that carrier from the pilot. With left 1 and right 0 the audio swings between 0
        // and 1.
        audio += (l - r) / 2.0 * std::sin(2.0 * pilot);
        hz += p.pilot_deviation_hz * std::sin(pilot);
    }
    hz += p.audio_share * p.deviation_hz * audio;
    if (p.rds) {
        hz += p.rds_deviation_hz * m_rds.at(t);
    }
    return hz;
}

void WfmSource::generate(float* iq, size_t pairs) {
    const double rate = m_clock.trueRate();
    const double f0 = m_clock.basebandHz(m_offsetHz);
    const WfmProgram& p = m_program;
    // Rotors: the left tones, the right tones, then pilot, RDS bit clock and 57 kHz.
    const size_t nl = m_left.size();
    const size_t nr = m_right.size();
    m_rotors.resize(nl + nr + 3);
    // Sets a rotor to its exact phase at sample m_n, with the rotation for one sample as its step.
    // Rotors replace a sine call per tone and sample by one complex multiplication.
    auto anchor = [&](Rotor& r, double hz, double phase) {
        const double a = phaseAt(hz, m_n, rate) + phase;
        r.re = std::cos(a);
        r.im = std::sin(a);
        r.step_re = std::cos(kTwoPi * hz / rate);
        r.step_im = std::sin(kTwoPi * hz / rate);
    };
    auto advance = [](Rotor& r) {
        // The new real part is held back because the imaginary part still needs the old one.
        const double re = r.re * r.step_re - r.im * r.step_im;
        r.im = r.re * r.step_im + r.im * r.step_re;
        r.re = re;
    };
    for (size_t k = 0; k < pairs; ++k, ++m_n) {
        // Repeated multiplication slowly drifts in phase and length, so the rotors are set afresh
        // every 4,096 samples. As k starts at 0, this also happens at the start of each call,
        // which gives newly resized rotors their first values.
        if (k % 4096 == 0) {
            for (size_t i = 0; i < nl; ++i) {
                anchor(m_rotors[i], m_left[i].hz, m_left[i].phase);
            }
            for (size_t i = 0; i < nr; ++i) {
                anchor(m_rotors[nl + i], m_right[i].hz, m_right[i].phase);
            }
            anchor(m_rotors[nl + nr], kPilotHz, 0.0);
            anchor(m_rotors[nl + nr + 1], kRdsBitRate, 0.0);
            anchor(m_rotors[nl + nr + 2], 3.0 * kPilotHz, 0.0);
        }
        const double t = static_cast<double>(m_n) / rate;
        double l = 0.0, r = 0.0;
        for (size_t i = 0; i < nl; ++i) {
            // The imaginary part is the sine of the tone's phase, the same waveform audioAt
            // produces.
            l += m_left[i].amplitude * m_rotors[i].im;
        }
        for (size_t i = 0; i < nr; ++i) {
            r += m_right[i].amplitude * m_rotors[nl + i].im;
        }
        double audio = (l + r) / 2.0;
        double hz = 0.0;
        const Rotor& pilot = m_rotors[nl + nr];
        if (p.stereo) {
            const double sin2 = 2.0 * pilot.im * pilot.re;  // sin of twice the pilot phase
            audio += (l - r) / 2.0 * sin2;
            hz += p.pilot_deviation_hz * pilot.im;
        }
        hz += p.audio_share * p.deviation_hz * audio;
        if (p.rds) {
            hz += p.rds_deviation_hz * m_rds.polarity(t) * m_rotors[nl + nr + 1].im
                  * m_rotors[nl + nr + 2].im;
        }
        iq[2 * k] = static_cast<float>(m_amplitude * std::cos(m_phase));
        iq[2 * k + 1] = static_cast<float>(m_amplitude * std::sin(m_phase));
        m_phase = wrap(m_phase + kTwoPi * (f0 + hz) / rate);
        // The rotors step only after the sample has been formed, in time with m_n; stepping
        // earlier would put them one sample ahead.
        for (Rotor& rot : m_rotors) {
            advance(rot);
        }
    }
}

// ---- Mode S -------------------------------------------------------------------------------

uint32_t modesParity(const uint8_t* msg, int bits) {
    // The bit count includes the 24 parity bits at the end, which are not read. Message bits enter
    // at the top of the register, so no zeros need appending: a message whose only 1 is the last
    // bit before the parity gives 0xFFF409.
    uint32_t crc = 0;
    for (int i = 0; i < bits - 24; ++i) {
        const uint32_t bit = (msg[i / 8] >> (7 - i % 8)) & 1u;
        const uint32_t top = ((crc >> 23) & 1u) ^ bit;
        crc = (crc << 1) & 0xFFFFFFu;
        if (top) {
            crc ^= 0xFFF409u;
        }
    }
    return crc;
}

std::array<uint8_t, 14> modesSquitter(uint32_t icao, const std::array<uint8_t, 7>& me,
                                      int downlink_format) {
    std::array<uint8_t, 14> msg{};
    // The format takes the upper five bits and the value 5 the lower three: format 17 gives 0x8D.
    msg[0] = static_cast<uint8_t>((downlink_format << 3) | 5);
    msg[1] = static_cast<uint8_t>(icao >> 16);
    msg[2] = static_cast<uint8_t>(icao >> 8);
    msg[3] = static_cast<uint8_t>(icao);
    std::copy(me.begin(), me.end(), msg.begin() + 4);
    // Must follow the filling of bytes 0 to 10, since the parity covers those 88 bits.
    const uint32_t parity = modesParity(msg.data(), 112);
    msg[11] = static_cast<uint8_t>(parity >> 16);
    msg[12] = static_cast<uint8_t>(parity >> 8);
    msg[13] = static_cast<uint8_t>(parity);
    return msg;
}

// An odd last digit is dropped, so "8D4" gives the single byte 0x8D. A pair that holds no number
// makes std::stoul throw.
std::vector<uint8_t> fromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

namespace {

// Calls put(sample index, 1) for every sample that carries a pulse of the burst.
template <typename Put>
void burstPulses(const uint8_t* msg, size_t bytes, Put put) {
    // Preamble pulses at 0, 1.0, 3.5 and 4.5 us: samples 0, 6, 21 and 27 at 6 MS/s.
    for (size_t start : {0u, 6u, 21u, 27u}) {
        for (size_t s = 0; s < 3; ++s) {
            put(start + s);
        }
    }
    for (size_t bit = 0; bit < bytes * 8; ++bit) {
        const bool one = (msg[bit / 8] >> (7 - bit % 8)) & 1;
        // Data begins 8 us in, at sample 48, with six samples per bit. A 1 has its pulse in the
        // first half and a 0 in the second: bit 2, if 0, covers samples 63 to 65.
        const size_t start = 48 + 6 * bit + (one ? 0 : 3);
        for (size_t s = 0; s < 3; ++s) {
            put(start + s);
        }
    }
}

}  // namespace

// Adds to what is there, so overlapping bursts sum, and drops the samples that fall beyond the
// end.
void addModesBurst(std::vector<float>& mag, size_t pos, const uint8_t* msg, size_t bytes,
                   float amplitude) {
    burstPulses(msg, bytes, [&](size_t k) {
        if (pos + k < mag.size()) {
            mag[pos + k] += amplitude;
        }
    });
}

void addModesBurstIq(std::vector<float>& iq, size_t pos, const uint8_t* msg, size_t bytes,
                     float amplitude, double offset_hz, double phase) {
    const size_t pairs = iq.size() / 2;
    burstPulses(msg, bytes, [&](size_t k) {
        const size_t n = pos + k;
        if (n < pairs) {
            // The rotation counts from the burst's own first sample, so phase is the carrier phase
            // there, wherever pos lies.
            const double ph = phase + kTwoPi * offset_hz * static_cast<double>(k) / kModesRate;
            iq[2 * n] += static_cast<float>(amplitude * std::cos(ph));
            iq[2 * n + 1] += static_cast<float>(amplitude * std::sin(ph));
        }
    });
}

// ---- scenes -------------------------------------------------------------------------------

MixSource::MixSource(double noise_power, uint64_t seed) : m_noisePower(noise_power), m_rng(seed) {}

// The mixer owns the source. The returned reference survives later additions, because a growing
// vector moves the pointers and not the sources.
Source& MixSource::add(std::unique_ptr<Source> source) {
    m_sources.push_back(std::move(source));
    return *m_sources.back();
}

void MixSource::generate(float* iq, size_t pairs) {
    std::fill(iq, iq + 2 * pairs, 0.0f);
    m_scratch.resize(2 * pairs);
    for (auto& src : m_sources) {
        // Sources overwrite their buffer, so each renders into the scratch space and is then
        // added. All advance by the same number of pairs, which keeps them aligned in time.
        src->generate(m_scratch.data(), pairs);
        for (size_t k = 0; k < 2 * pairs; ++k) {
            iq[k] += m_scratch[k];
        }
    }
    if (m_noisePower > 0.0) {
        addNoise(iq, pairs, m_noisePower, m_rng);
    }
}

ModesSource::ModesSource(const Clock& clock, double offset_hz, float amplitude,
                         std::vector<std::array<uint8_t, 14>> messages, double interval_s)
    : m_clock(clock),
      m_offsetHz(offset_hz),
      m_amplitude(amplitude),
      m_messages(std::move(messages)),
      m_interval(interval_s) {}

void ModesSource::generate(float* iq, size_t pairs) {
    const double rate = m_clock.trueRate();
    const double f = m_clock.basebandHz(m_offsetHz);
    // The floor of 1,000 samples keeps bursts apart, as a 112-bit message spans 48 + 112 x 6 =
    // 720, and it rules out a zero divisor below.
    const auto period = static_cast<uint64_t>(std::max(m_interval * rate, 1000.0));
    std::vector<float> block(2 * pairs, 0.0f);
    if (!m_messages.empty()) {
        // Bursts start at period, 2 period, ...; any that overlaps this block is drawn into it.
        const uint64_t first = m_n > kModesFrameSamples ? (m_n - kModesFrameSamples) / period : 0;
        // The search begins one frame length back, so a burst cut by the previous block's end is
        // drawn again and its remainder copied. Counting from 1 leaves time 0 empty; burst b
        // carries message b - 1, wrapping round the list.
        for (uint64_t b = std::max<uint64_t>(first, 1); b * period < m_n + pairs; ++b) {
            const uint64_t start = b * period;
            const auto& msg = m_messages[static_cast<size_t>((b - 1) % m_messages.size())];
            // Draw into a frame-sized buffer, then copy the part inside this block.
            std::vector<float> frame(2 * kModesFrameSamples, 0.0f);
            // Taking the phase from the burst's absolute start gives the same frame in both blocks
            // it may touch, so the two parts fit together.
            addModesBurstIq(frame, 0, msg.data(), msg.size(), m_amplitude, f,
                            phaseAt(f, start, rate));
            for (size_t k = 0; k < kModesFrameSamples; ++k) {
                const uint64_t n = start + k;
                if (n >= m_n && n < m_n + pairs) {
                    block[2 * (n - m_n)] += frame[2 * k];
                    block[2 * (n - m_n) + 1] += frame[2 * k + 1];
                }
            }
            // A burst counts as sent in the block that holds its frame's last sample, so one split
            // across blocks is counted once.
            if (start + kModesFrameSamples <= m_n + pairs && start + kModesFrameSamples > m_n) {
                ++m_sent;
            }
        }
    }
    std::copy(block.begin(), block.end(), iq);
    m_n += pairs;
}

// ---- noise --------------------------------------------------------------------------------

void addNoise(float* iq, size_t pairs, double power, std::mt19937_64& rng) {
    std::normal_distribution<double> gauss(0.0, std::sqrt(power / 2.0));
    for (size_t k = 0; k < 2 * pairs; ++k) {
        iq[k] += static_cast<float>(gauss(rng));
    }
}

void addNoise(std::vector<float>& iq, double power, uint64_t seed) {
    std::mt19937_64 rng(seed);
    addNoise(iq.data(), iq.size() / 2, power, rng);
}

void addNoiseToMagnitude(std::vector<float>& mag, double power, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> gauss(0.0, std::sqrt(power / 2.0));
    for (float& m : mag) {
        // The magnitude is treated as a vector along I, with noise on both axes. Its true phase
        // does not matter because the noise is equally strong in all directions.
        const double i = m + gauss(rng);
        const double q = gauss(rng);
        m = static_cast<float>(std::hypot(i, q));
    }
}

// The ratio applies within bandwidth_hz, but the noise spreads over the whole sample rate, so its
// total is scaled up. Signal power 1 at 10 dB in 12 kHz, sampled at 2.4 MHz, needs 0.1 x 200 = 20.
double noisePowerForSnr(double signal_power, double snr_db, double rate_hz, double bandwidth_hz) {
    const double in_band = signal_power / std::pow(10.0, snr_db / 10.0);
    return in_band * rate_hz / bandwidth_hz;
}

// Averages over pairs, not floats, so a carrier of amplitude A measures A squared. Less than one
// pair gives 0.
double meanPower(const std::vector<float>& iq) {
    if (iq.size() < 2) {
        return 0.0;
    }
    double sum = 0.0;
    for (float v : iq) {
        sum += static_cast<double>(v) * v;
    }
    return sum / static_cast<double>(iq.size() / 2);
}

// ---- files --------------------------------------------------------------------------------

std::vector<int16_t> toInt16(const std::vector<float>& iq) {
    std::vector<int16_t> out(iq.size());
    for (size_t k = 0; k < iq.size(); ++k) {
        // NaN is replaced first, because clamp would pass it on to an undefined integer
        // conversion. Full scale +-1 maps to +-32,767, and larger values saturate.
        const double v = std::isnan(iq[k]) ? 0.0 : std::round(static_cast<double>(iq[k]) * 32767.0);
        out[k] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
    return out;
}

namespace {

// The machine is little-endian (x86_64); the bytes are written as they lie in memory.
bool writeAll(const std::string& path, const void* data, size_t bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    // fwrite's buffer must not be null even for zero bytes (an empty vector's data() may be).
    const bool ok = bytes == 0 || std::fwrite(data, 1, bytes, f) == bytes;
    // The file is closed even after a failed write, and the result of closing counts too, since
    // buffered data may only fail to reach the disk then. A failure can leave a partial file
    // behind.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

bool writeIqFloat(const std::string& path, const std::vector<float>& iq) {
    return writeAll(path, iq.data(), iq.size() * sizeof(float));
}

bool writeIqInt16(const std::string& path, const std::vector<float>& iq) {
    const std::vector<int16_t> v = toInt16(iq);
    return writeAll(path, v.data(), v.size() * sizeof(int16_t));
}

}  // namespace sondrelix::signals
