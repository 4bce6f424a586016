// SPDX-License-Identifier: MIT
// The bridge's registers and stream, modelled from what the control transfers program. This
// decoding is written independently of the driver's register maths so that tests can use it as
// an oracle.
#include "receiver_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace msiemu {
namespace {

uint32_t pairsPerBlock(int format) {
    switch (format) {
        case 1:
            return 252;
        case 2:
            return 336;
        case 3:
            return 384;
        case 4:
            return 504;
        default:
            return 0;
    }
}

// v / 2^shift rounded half away from zero, clamped to lo..hi. Every step of the formats is a
// power of two; shifting instead of dividing halved the cost of packing a block.
// Branch-free: on noise the sign is a coin toss, and a branch on it mispredicted half the time
// (a third of the emulator's time went there at 6 MS/s).
inline int quantise(int v, int shift, int lo, int hi) {
    const int half = (1 << shift) >> 1;
    const int sign = v >> 31;  // 0 or -1
    const int magnitude = (v ^ sign) - sign;
    const int q = (((magnitude + half) >> shift) ^ sign) - sign;
    return std::min(std::max(q, lo), hi);
}

// Full scale 1.0 to signed 16-bit, rounded half away from zero and clamped.
inline int16_t toInt16(float x) {
    const float v = std::min(std::max(x * 32768.0f, -32768.0f), 32767.0f);
    return static_cast<int16_t>(v + std::copysign(0.5f, v));
}

// Filter widths by the tuner's 3-bit filter code.
constexpr uint32_t kFilterHz[8] = {200'000,   300'000,   600'000,   1'536'000,
                                   5'000'000, 6'000'000, 7'000'000, 8'000'000};

}  // namespace

int ReceiverModel::format() const {
    switch (state.bridgeReg[7]) {
        case 0x94:
            return 1;
        case 0x85:
            return 2;
        case 0xA5:
            return 3;
        case 0xC94:
            return 4;
        default:
            break;
    }
    if (state.bridgeReg[3] & 0x10000) {
        return static_cast<int>((state.bridgeReg[3] >> 14) & 3) + 1;
    }
    return 0;
}

// Bridge PLL: bits 8-11 integer part, bit 7 and register 4 the 21-bit fraction, bits 2-4 the
// output divider (2, 4, .. 16); the converter runs at twice the PLL over 12 x divider.
double ReceiverModel::nominalRate() const {
    uint32_t w = state.bridgeReg[3];
    uint32_t n = (w >> 8) & 0xF;
    if (n == 0) {
        return 0.0;
    }
    uint32_t divider = (((w >> 2) & 7) + 1) * 2;
    uint32_t frac = (state.bridgeReg[4] & 0xFFFFF) | (((w >> 7) & 1) << 20);
    return 2.0 * kXtalHz * (n + frac / 2097152.0) / (12.0 * divider);
}

// Synthesiser: LO = 4 x ref x (N + fraction) / divider, minus the 5 x ref up-conversion of the
// lowest bands. The fraction is (coarse x 4096 + fine) / (modulus x 4096).
double ReceiverModel::nominalTunedHz() const {
    uint32_t w0 = state.tunerWord[0];
    uint32_t w2 = state.tunerWord[2];
    uint32_t w3 = state.tunerWord[3];
    uint32_t w5 = state.tunerWord[5];
    int divider = 0;
    switch ((w0 >> 4) & 0x1F) {
        case 1:
            divider = 16;
            break;
        case 2:
            divider = 32;
            break;
        case 4:
            divider = 16;
            break;
        case 8:
            divider = 4;
            break;
        case 16:
            divider = 2;
            break;
        default:
            return 0.0;
    }
    uint32_t modulus = (w5 >> 4) & 0xFFF;
    if (modulus == 0) {
        return 0.0;
    }
    double n = (w2 >> 16) & 0x3F;
    double frac = (((w2 >> 4) & 0xFFF) * 4096.0 + ((w3 >> 4) & 0xFFF)) / (modulus * 4096.0);
    double up = (w0 & 0x200) ? 5.0 * kXtalHz : 0.0;
    return 4.0 * kXtalHz * (n + frac) / divider - up;
}

int ReceiverModel::gainDb() const {
    uint32_t w1 = state.tunerWord[1];
    if ((w1 & 0xF) != 1) {
        return -1;
    }
    int ifReduction = static_cast<int>((w1 >> 4) & 0x3F);
    bool mixer = (w1 & 0x1000) != 0;
    bool lna = (w1 & 0x2000) != 0 || (w1 & 0xC00) == 0xC00;
    double f = m_tunedHz;
    int lnaDb = f < 250e6 ? 24 : (f < 960e6 ? 7 : 5);
    return 102 - (mixer ? 19 : 0) - (lna ? lnaDb : 0) - ifReduction;
}

void ReceiverModel::latchTuner(uint64_t nowNs) {
    double f = nominalTunedHz();
    if (f <= 0) {
        return;
    }
    if (m_running && f != m_tunedHz) {
        m_latchNs = nowNs;
    }
    m_tunedHz = f;
    state.tunedHz = f;
    state.filterHz = kFilterHz[(state.tunerWord[0] >> 14) & 7];
}

void ReceiverModel::control(uint8_t request, uint16_t value, uint16_t index, uint64_t nowNs) {
    if (request == 0x41) {
        uint8_t reg = value & 0xFF;
        uint32_t v = (static_cast<uint32_t>(value) >> 8) | (static_cast<uint32_t>(index) << 8);
        state.bridgeReg[reg & 0xF] = v;
        if (reg == 9) {
            state.tunerWord[v & 0xF] = v;
            if ((v & 0xF) == 0xD) {
                latchTuner(nowNs);
            }
        }
    } else if (request == 0x43) {
        ++state.startCommands;
        startStream(nowNs);
    } else if (request == 0x45) {
        ++state.stopCommands;
        m_running = false;
        m_fifo.clear();
        m_fifoPos = 0;
    }
    state.format = format();
    state.sampleRateSps = nominalRate();
    state.gainDb = gainDb();
    state.streaming = m_running;
}

void ReceiverModel::setScene(const Scene& next, uint64_t nowNs) {
    scene = next;
    sceneEpochNs = nowNs;
    m_active.clear();
    m_activeTunedHz = -1.0;
    m_activeRate = -1.0;
}

void ReceiverModel::deviceReset() {
    ++state.resets;
    m_running = false;
    state.streaming = false;
    m_fifo.clear();
    m_fifoPos = 0;
}

void ReceiverModel::startStream(uint64_t nowNs) {
    if (m_stalled && m_stallUntilRestart) {
        m_stalled = false;
    }
    m_format = format();
    m_pairs = pairsPerBlock(m_format);
    m_rate = nominalRate() * (1.0 + scene.clockErrorPpm * 1e-6);
    m_running = m_pairs != 0 && m_rate > 0;
    m_startNs = nowNs;
    m_next = 0;
    m_counterAdjust = 0;
    m_staleLeft = faults.staleBlocksAtStart;
    m_fifo.clear();
    m_fifoPos = 0;
    m_latchNs = 0;
}

void ReceiverModel::stall(bool untilRestart) {
    m_stalled = true;
    m_stallUntilRestart = untilRestart;
}

void ReceiverModel::resume() {
    m_stalled = false;
}

void ReceiverModel::skipBlocks(int blocks) {
    m_counterAdjust += static_cast<int64_t>(blocks) * m_pairs;
}

void ReceiverModel::jumpBack(int blocks) {
    m_counterAdjust -= static_cast<int64_t>(blocks) * m_pairs;
}

uint64_t ReceiverModel::blocksReadyBy(uint64_t tNs) const {
    if (!m_running || tNs <= m_startNs) {
        return 0;
    }
    double blocks = static_cast<double>(tNs - m_startNs) * 1e-9 * m_rate / m_pairs;
    return static_cast<uint64_t>(blocks);
}

void ReceiverModel::refill(uint64_t frameEndNs, size_t wantBytes) {
    while (m_fifo.size() - m_fifoPos < wantBytes) {
        if (!m_running) {
            return;
        }
        if (m_staleLeft > 0) {
            // Left over in the bridge from an earlier stream: far beyond a fresh counter.
            makeStaleBlock(5'000'000u + static_cast<uint32_t>(m_staleLeft) * m_pairs, m_fifo);
            --m_staleLeft;
            continue;
        }
        uint64_t ready = blocksReadyBy(frameEndNs);
        if (m_stalled) {
            m_next = std::max(m_next, ready);
            return;
        }
        if (ready > m_next + kFifoBlocks) {
            m_next = ready - kFifoBlocks;  // overflowed while nobody collected
        }
        if (m_next >= ready) {
            return;
        }
        makeBlock(m_next++, m_fifo);
    }
}

size_t ReceiverModel::take(uint64_t frameEndNs, size_t maxBytes, std::vector<uint8_t>& out) {
    size_t budget = maxBytes;
    if (faults.shortPackets && maxBytes > 1000) {
        budget = maxBytes - 1 - static_cast<size_t>((m_packetNo * 337) % 1000);
    }
    ++m_packetNo;
    refill(frameEndNs, budget);
    size_t n = std::min(budget, m_fifo.size() - m_fifoPos);
    out.insert(out.end(), m_fifo.begin() + static_cast<long>(m_fifoPos),
               m_fifo.begin() + static_cast<long>(m_fifoPos + n));
    m_fifoPos += n;
    if (m_fifoPos == m_fifo.size()) {
        m_fifo.clear();
        m_fifoPos = 0;
    } else if (m_fifoPos > 65536) {
        m_fifo.erase(m_fifo.begin(), m_fifo.begin() + static_cast<long>(m_fifoPos));
        m_fifoPos = 0;
    }
    state.blocksSent += n / kBlockBytes;
    return n;
}

void ReceiverModel::lose(uint64_t frameEndNs, size_t maxBytes) {
    ++m_packetNo;
    uint64_t ready = blocksReadyBy(frameEndNs);
    uint64_t blocks = maxBytes / kBlockBytes;
    if (ready > m_next) {
        m_next += std::min<uint64_t>(ready - m_next, blocks);
    }
}

uint64_t ReceiverModel::readyTimeFor(size_t bytes) const {
    if (!m_running || (m_stalled && m_staleLeft == 0)) {
        return 0;
    }
    size_t have = m_fifo.size() - m_fifoPos + static_cast<size_t>(m_staleLeft) * kBlockBytes;
    if (have >= bytes) {
        return m_startNs;
    }
    uint64_t need = (bytes - have + kBlockBytes - 1) / kBlockBytes;
    double t = static_cast<double>(m_next + need) * m_pairs / m_rate;
    return m_startNs + static_cast<uint64_t>(t * 1e9) + 1;
}

void ReceiverModel::makeStaleBlock(uint32_t counter, std::vector<uint8_t>& out) {
    m_iq.assign(2 * static_cast<size_t>(m_pairs), 0);
    pack(m_iq, counter, out);
}

void ReceiverModel::makeBlock(uint64_t index, std::vector<uint8_t>& out) {
    const size_t n = m_pairs;
    double t0 = static_cast<double>(index) * n / m_rate;
    double t1 = static_cast<double>(index + 1) * n / m_rate;
    uint64_t startNs = m_startNs + static_cast<uint64_t>(t0 * 1e9);
    uint64_t endNs = m_startNs + static_cast<uint64_t>(t1 * 1e9);
    uint32_t counter = static_cast<uint32_t>(static_cast<int64_t>(index * n) + m_counterAdjust);
    m_iq.resize(2 * n);
    bool unsettled = m_latchNs != 0 && endNs > m_latchNs
                     && startNs < m_latchNs + static_cast<uint64_t>(scene.settleUs * 1000.0);
    bool silent = scene.sources.empty() && scene.dcI == 0.0 && scene.dcQ == 0.0;
    if (silent && !unsettled) {
        // Zero in every format is all-zero bytes (scale codes included): only the counter.
        size_t base = out.size();
        out.resize(base + kBlockBytes, 0);
        for (int k = 0; k < 4; ++k) {
            out[base + static_cast<size_t>(k)] = static_cast<uint8_t>(counter >> (8 * k));
        }
        return;
    }
    if (unsettled) {
        std::fill(m_iq.begin(), m_iq.end(), kUnsettledMarker);
    } else {
        m_scratch.assign(n, {0.0f, 0.0f});
        double tuned = m_tunedHz * (1.0 + scene.clockErrorPpm * 1e-6);
        // Sources run on scene time, which goes on across streams and retunes.
        double sceneT0 =
            static_cast<double>(static_cast<int64_t>(m_startNs - sceneEpochNs)) * 1e-9 + t0;
        if (tuned != m_activeTunedHz || m_rate != m_activeRate) {
            m_active.clear();
            for (auto& source : scene.sources) {
                if (source->reaches(m_rate, tuned)) {
                    m_active.push_back(source.get());
                }
            }
            m_activeTunedHz = tuned;
            m_activeRate = m_rate;
        }
        for (SignalSource* source : m_active) {
            source->render(sceneT0, m_rate, tuned, m_scratch.data(), n);
        }
        int gain = std::max(0, gainDb());
        float scale = static_cast<float>(std::pow(10.0, gain / 20.0));
        float cosP = static_cast<float>(std::cos(scene.iqPhaseRad));
        float sinP = static_cast<float>(std::sin(scene.iqPhaseRad));
        float g = static_cast<float>(scene.iqGain);
        float dcI = static_cast<float>(scene.dcI);
        float dcQ = static_cast<float>(scene.dcQ);
        // Two plain loops the compiler vectorises: the receiver's imperfections, then the
        // conversion to 16 bits.
        float* __restrict f = reinterpret_cast<float*>(m_scratch.data());
        for (size_t k = 0; k < n; ++k) {
            float i = f[2 * k] * scale;
            float q = f[2 * k + 1] * scale;
            f[2 * k] = i + dcI;
            f[2 * k + 1] = g * (q * cosP + i * sinP) + dcQ;
        }
        int16_t* __restrict iq = m_iq.data();
        for (size_t k = 0; k < 2 * n; ++k) {
            iq[k] = toInt16(f[k]);
        }
    }
    pack(m_iq, counter, out);
}

void ReceiverModel::pack(const std::vector<int16_t>& iq, uint32_t counter,
                         std::vector<uint8_t>& out) const {
    size_t base = out.size();
    out.resize(base + kBlockBytes, 0);
    uint8_t* b = out.data() + base;
    for (int k = 0; k < 4; ++k) {
        b[k] = static_cast<uint8_t>(counter >> (8 * k));
    }
    uint8_t* s = b + 16;
    switch (m_format) {
        case 1:
            for (size_t k = 0; k < 504; ++k) {
                int q = quantise(iq[k], 2, -8192, 8191);
                uint16_t w = static_cast<uint16_t>(q) & 0x3FFF;
                s[2 * k] = static_cast<uint8_t>(w);
                s[2 * k + 1] = static_cast<uint8_t>(w >> 8);
            }
            break;
        case 2:
            // 336 three-byte groups fill the 1008 sample bytes, one I/Q pair per group: I in
            // bits 0-11, Q in bits 12-23.
            for (size_t k = 0; k < 336 * 2; k += 2) {
                uint32_t a = static_cast<uint32_t>(quantise(iq[k], 4, -2048, 2047)) & 0xFFF;
                uint32_t c = static_cast<uint32_t>(quantise(iq[k + 1], 4, -2048, 2047)) & 0xFFF;
                uint32_t g24 = a | (c << 12);
                uint8_t* p = s + (k / 2) * 3;
                p[0] = static_cast<uint8_t>(g24);
                p[1] = static_cast<uint8_t>(g24 >> 8);
                p[2] = static_cast<uint8_t>(g24 >> 16);
            }
            break;
        case 3:
            // Six groups of sixteen 8-value chunks; each chunk picks the finest scale that holds
            // its largest value: code 0 steps by 16, code 1 by 32, code 2 by 64.
            for (size_t group = 0; group < 6; ++group) {
                uint8_t* gp = s + group * 164;
                uint32_t scaleWord = 0;
                for (size_t chunk = 0; chunk < 16; ++chunk) {
                    const int16_t* v = iq.data() + group * 128 + chunk * 8;
                    int peak = 0;
                    for (int k = 0; k < 8; ++k) {
                        peak = std::max(peak, std::abs(static_cast<int>(v[k])));
                    }
                    uint32_t code = peak <= 511 * 16 ? 0 : (peak <= 511 * 32 ? 1 : 2);
                    int shift = 4 + static_cast<int>(code);
                    scaleWord |= code << (2 * chunk);
                    unsigned __int128 bits = 0;
                    for (int k = 0; k < 8; ++k) {
                        uint32_t q =
                            static_cast<uint32_t>(quantise(v[k], shift, -512, 511)) & 0x3FF;
                        bits |= static_cast<unsigned __int128>(q) << (10 * k);
                    }
                    for (int k = 0; k < 10; ++k) {
                        gp[chunk * 10 + static_cast<size_t>(k)] =
                            static_cast<uint8_t>(bits >> (8 * k));
                    }
                }
                for (int k = 0; k < 4; ++k) {
                    gp[160 + k] = static_cast<uint8_t>(scaleWord >> (8 * k));
                }
            }
            break;
        case 4:
            for (size_t k = 0; k < 1008; ++k) {
                s[k] = static_cast<uint8_t>(static_cast<int8_t>(quantise(iq[k], 8, -128, 127)));
            }
            break;
        default:
            break;
    }
}

}  // namespace msiemu
