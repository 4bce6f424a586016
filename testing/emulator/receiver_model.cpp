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

// Retunes remembered for blocks not yet rendered.
constexpr size_t kTuningsKept = 256;

// Filter widths by the tuner's 3-bit filter code.
constexpr uint32_t kFilterHz[8] = {200'000,   300'000,   600'000,   1'536'000,
                                   5'000'000, 6'000'000, 7'000'000, 8'000'000};

// The tuner's IF filter at zero IF: a low-pass on I and on Q at half its width, modelled as a
// sixth-order Butterworth response (3 dB down half the width from the tuned frequency, 0.3 dB at
// 80 % of that, 36 dB at twice that). Amplitude weight at offsetHz from the tuned frequency; 1
// before a filter is set.
double ifFilterWeight(double offsetHz, uint32_t widthHz) {
    if (widthHz == 0) {
        return 1.0;
    }
    const double x = std::fabs(offsetHz) / (widthHz / 2.0);
    const double x2 = x * x;
    return 1.0 / std::sqrt(1.0 + x2 * x2 * x2 * x2 * x2 * x2);
}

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
    const bool retuned = m_running && f != m_tunedHz;
    m_tunedHz = f;
    state.tunedHz = f;
    state.filterHz = kFilterHz[(state.tunerWord[0] >> 14) & 7];
    if (retuned) {
        m_tunings.push_back(Tuning{nowNs, f, state.filterHz});
        // Nothing is rendered while the stream stalls; the oldest tunings go first.
        while (m_tunings.size() > kTuningsKept) {
            m_tunings.pop_front();
        }
    } else if (!m_running || m_tunings.empty()) {
        m_tunings.assign(1, Tuning{0, f, state.filterHz});
    } else {
        m_tunings.back().filterHz = state.filterHz;  // the same frequency latched again
    }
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
    m_pairs = packing::pairsPerBlock(m_format);
    m_rate = nominalRate() * (1.0 + scene.clockErrorPpm * 1e-6);
    m_running = m_pairs != 0 && m_rate > 0;
    m_startNs = nowNs;
    m_next = 0;
    m_counterAdjust = 0;
    m_staleLeft = faults.staleBlocksAtStart;
    m_fifo.clear();
    m_fifoPos = 0;
    m_tunings.assign(1, Tuning{0, m_tunedHz, state.filterHz});
    if (m_tagging) {
        m_tagged.assign(kTaggedBlocks, BlockTuning{UINT64_MAX});
    }
}

void ReceiverModel::setTagging(bool on) {
    m_tagging = on;
    m_tagged.assign(on ? kTaggedBlocks : 0, BlockTuning{UINT64_MAX});
}

std::optional<BlockTuning> ReceiverModel::tagged(int16_t i, int16_t q) const {
    if (m_tagged.empty() || i % 256 != 0 || q % 256 != 0) {
        return std::nullopt;
    }
    const size_t slot =
        static_cast<uint8_t>(i / 256) | static_cast<size_t>(static_cast<uint8_t>(q / 256)) << 8;
    const BlockTuning& b = m_tagged[slot];
    if (b.block == UINT64_MAX) {
        return std::nullopt;
    }
    return b;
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

bool ReceiverModel::produce(uint64_t frameEndNs, uint8_t* block) {
    if (!m_running) {
        return false;
    }
    if (m_staleLeft > 0) {
        // Left over in the bridge from an earlier stream: far beyond a fresh counter.
        packing::zeroBlock(5'000'000u + static_cast<uint32_t>(m_staleLeft) * m_pairs, block);
        --m_staleLeft;
        return true;
    }
    const uint64_t ready = blocksReadyBy(frameEndNs);
    if (m_stalled) {
        m_next = std::max(m_next, ready);
        return false;
    }
    if (ready > m_next + kFifoBlocks) {
        m_next = ready - kFifoBlocks;  // overflowed while nobody collected
    }
    if (m_next >= ready) {
        return false;
    }
    makeBlock(m_next++, block);
    return true;
}

size_t ReceiverModel::take(uint64_t frameEndNs, size_t maxBytes, uint8_t* out) {
    size_t budget = maxBytes;
    if (faults.shortPackets && maxBytes > 1000) {
        budget = maxBytes - 1 - static_cast<size_t>((m_packetNo * 337) % 1000);
    }
    ++m_packetNo;
    // Blocks are made straight into the packet; only a block a short packet cuts goes through
    // the fifo, whose rest the next packet starts with.
    size_t n = 0;
    while (n < budget) {
        if (m_fifoPos < m_fifo.size()) {
            const size_t part = std::min(budget - n, m_fifo.size() - m_fifoPos);
            std::memcpy(out + n, m_fifo.data() + m_fifoPos, part);
            m_fifoPos += part;
            n += part;
            continue;
        }
        if (budget - n >= kBlockBytes) {
            if (!produce(frameEndNs, out + n)) {
                break;
            }
            n += kBlockBytes;
            continue;
        }
        m_fifo.resize(kBlockBytes);
        m_fifoPos = 0;
        if (!produce(frameEndNs, m_fifo.data())) {
            m_fifo.clear();
            break;
        }
    }
    if (m_fifoPos == m_fifo.size()) {
        m_fifo.clear();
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

float ReceiverModel::gainScale() {
    const int gain = std::max(0, gainDb());
    if (gain != m_scaleDb) {
        m_scaleDb = gain;
        m_scale = static_cast<float>(std::pow(10.0, gain / 20.0));
    }
    return m_scale;
}

void ReceiverModel::makeBlock(uint64_t index, uint8_t* block) {
    const size_t n = m_pairs;
    double t0 = static_cast<double>(index) * n / m_rate;
    double t1 = static_cast<double>(index + 1) * n / m_rate;
    uint64_t startNs = m_startNs + static_cast<uint64_t>(t0 * 1e9);
    uint64_t endNs = m_startNs + static_cast<uint64_t>(t1 * 1e9);
    uint32_t counter = static_cast<uint32_t>(static_cast<int64_t>(index * n) + m_counterAdjust);
    m_iq.resize(2 * n);
    // Dated by its counter, as the bridge samples it: the tuning in effect at its first sample,
    // and the marker while any retune's settling overlaps it. Blocks come in order, so tunings
    // that ended before this block are of no further use.
    while (m_tunings.size() > 1 && m_tunings[1].fromNs <= startNs) {
        m_tunings.pop_front();
    }
    const uint64_t settleNs = static_cast<uint64_t>(scene.settleUs * 1000.0);
    bool unsettled = false;
    for (const Tuning& t : m_tunings) {
        unsettled =
            unsettled || (t.fromNs != 0 && endNs > t.fromNs && startNs < t.fromNs + settleNs);
    }
    const Tuning sampled =
        m_tunings.empty() ? Tuning{0, m_tunedHz, state.filterHz} : m_tunings.front();
    if (m_tagging) {
        const double retune =
            sampled.fromNs > m_startNs
                ? std::ceil(static_cast<double>(sampled.fromNs - m_startNs) * 1e-9 * m_rate)
                : 0.0;
        m_tagged[index % kTaggedBlocks] = BlockTuning{
            index, counter, sampled.hz, index * n, static_cast<uint64_t>(retune), unsettled};
        const auto tagI = static_cast<int16_t>(static_cast<int8_t>(index & 0xFF) * 256);
        const auto tagQ = static_cast<int16_t>(static_cast<int8_t>((index >> 8) & 0xFF) * 256);
        for (size_t k = 0; k < n; ++k) {
            m_iq[2 * k] = tagI;
            m_iq[2 * k + 1] = tagQ;
        }
        packing::packBlock(m_format, m_iq.data(), counter, block);
        return;
    }
    bool silent = scene.sources.empty() && scene.dcI == 0.0 && scene.dcQ == 0.0;
    if (silent && !unsettled) {
        packing::zeroBlock(counter, block);
        return;
    }
    if (unsettled) {
        std::fill(m_iq.begin(), m_iq.end(), kUnsettledMarker);
    } else {
        m_scratch.assign(n, {0.0f, 0.0f});
        double tuned = sampled.hz * (1.0 + scene.clockErrorPpm * 1e-6);
        // Sources run on scene time, which goes on across streams and retunes.
        double sceneT0 =
            static_cast<double>(static_cast<int64_t>(m_startNs - sceneEpochNs)) * 1e-9 + t0;
        if (tuned != m_activeTunedHz || m_rate != m_activeRate
            || sampled.filterHz != m_activeFilterHz) {
            m_active.clear();
            m_activeWeight.clear();
            for (auto& source : scene.sources) {
                if (!source->reaches(m_rate, tuned)) {
                    continue;
                }
                const double centre = source->centreHz();
                const double w =
                    std::isnan(centre) ? 1.0 : ifFilterWeight(centre - tuned, sampled.filterHz);
                if (w < 1e-6) {
                    continue;  // 120 dB down: under any scene's noise
                }
                m_active.push_back(source.get());
                // Within 0.001 dB it is drawn as it is.
                m_activeWeight.push_back(w > 0.9999 ? 1.0f : static_cast<float>(w));
            }
            m_activeTunedHz = tuned;
            m_activeRate = m_rate;
            m_activeFilterHz = sampled.filterHz;
        }
        for (size_t s = 0; s < m_active.size(); ++s) {
            const float w = m_activeWeight[s];
            if (w == 1.0f) {
                m_active[s]->render(sceneT0, m_rate, tuned, m_scratch.data(), n);
                continue;
            }
            m_part.assign(n, {0.0f, 0.0f});
            m_active[s]->render(sceneT0, m_rate, tuned, m_part.data(), n);
            for (size_t k = 0; k < n; ++k) {
                m_scratch[k] += w * m_part[k];
            }
        }
        const float scale = gainScale();
        float* __restrict f = reinterpret_cast<float*>(m_scratch.data());
        const bool perfect =
            scene.iqPhaseRad == 0.0 && scene.iqGain == 1.0 && scene.dcI == 0.0 && scene.dcQ == 0.0;
        if (!perfect) {
            float cosP = static_cast<float>(std::cos(scene.iqPhaseRad));
            float sinP = static_cast<float>(std::sin(scene.iqPhaseRad));
            float g = static_cast<float>(scene.iqGain);
            float dcI = static_cast<float>(scene.dcI);
            float dcQ = static_cast<float>(scene.dcQ);
            for (size_t k = 0; k < n; ++k) {
                float i = f[2 * k] * scale;
                float q = f[2 * k + 1] * scale;
                f[2 * k] = i + dcI;
                f[2 * k + 1] = g * (q * cosP + i * sinP) + dcQ;
            }
        }
        packing::packBlockFromFloats(m_format, f, perfect ? scale : 1.0f, counter, m_iq.data(),
                                     block);
        return;
    }
    packing::packBlock(m_format, m_iq.data(), counter, block);
}

}  // namespace msiemu
