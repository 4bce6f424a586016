// SPDX-License-Identifier: MIT
// One emulated receiver: the bridge and tuner registers decoded from control transfers, and the
// sample stream the bridge would send. Not thread-safe: the world lock guards every call.
#pragma once

#include <complex>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "block_packing.h"
#include "msi_emulator.h"

namespace msiemu {

constexpr double kXtalHz = 24'000'000.0;
constexpr uint64_t kFrameNs = 125'000;  // one USB 2.0 microframe
constexpr size_t kBlockBytes = packing::kBlockBytes;
constexpr uint64_t kFifoBlocks = 64;  // bridge buffer: older blocks are lost when it overflows

class ReceiverModel {
public:
    ReceiverState state;
    Scene scene;                // replaced only through setScene
    uint64_t sceneEpochNs = 0;  // when the scene was set: its time 0
    Faults faults;

    void setScene(const Scene& next, uint64_t nowNs);

    // A vendor request 0x40 arriving at time nowNs.
    void control(uint8_t request, uint16_t value, uint16_t index, uint64_t nowNs);
    void deviceReset();

    void stall(bool untilRestart);
    void resume();
    void skipBlocks(int blocks);
    void jumpBack(int blocks);

    // Bytes of the stream the bridge can send in a packet of up to maxBytes that ends at
    // frameEndNs, written to out (room for maxBytes). Only whole blocks unless short packets are
    // on.
    size_t take(uint64_t frameEndNs, size_t maxBytes, uint8_t* out);
    // Throws away the blocks one lost packet would have carried.
    void lose(uint64_t frameEndNs, size_t maxBytes);
    // Time at which `bytes` more bytes can be taken, or 0 when the stream does not run.
    uint64_t readyTimeFor(size_t bytes) const;

    // Block tags (msiemu::tagBlocks): while on, blocks carry their tag and what each of the last
    // kTaggedBlocks was sampled at is kept.
    void setTagging(bool on);
    std::optional<BlockTuning> tagged(int16_t i, int16_t q) const;

private:
    int format() const;
    double nominalRate() const;
    double nominalTunedHz() const;
    int gainDb() const;
    void latchTuner(uint64_t nowNs);
    void startStream(uint64_t nowNs);
    uint64_t blocksReadyBy(uint64_t tNs) const;
    // Makes the next block the bridge has by frameEndNs into block (1024 bytes); false when
    // there is none.
    bool produce(uint64_t frameEndNs, uint8_t* block);
    void makeBlock(uint64_t index, uint8_t* block);
    float gainScale();

    // Stream state.
    bool m_running = false;
    bool m_stalled = false;
    bool m_stallUntilRestart = false;
    uint64_t m_startNs = 0;
    double m_rate = 0;     // true sample rate (crystal error included)
    uint32_t m_pairs = 0;  // pairs per block
    int m_format = 0;
    uint64_t m_next = 0;  // index of the next block to generate
    int64_t m_counterAdjust = 0;
    int m_staleLeft = 0;
    std::vector<uint8_t> m_fifo;  // the rest of a block a short packet cut
    size_t m_fifoPos = 0;
    double m_tunedHz = 0;  // latched frequency, nominal reference
    // The tunings of the running stream, oldest first: a block is sampled at the tuning in
    // effect when its first sample was taken, whenever the transfer that carries it comes to be
    // filled. The front entry is the one in effect for the next block.
    struct Tuning {
        uint64_t fromNs = 0;  // latch time; 0 for the tuning the stream started with
        double hz = 0;
        uint32_t filterHz = 0;
    };
    std::deque<Tuning> m_tunings;
    std::vector<std::complex<float>> m_scratch;
    // The sources that reach the band at the tuning and rate they were picked for: most of a
    // busy scene lies elsewhere, and asking every source every block cost more than rendering.
    std::vector<SignalSource*> m_active;
    // Each one's weight through the IF filter: 1 for most, which then render straight into the
    // block; the others render into m_part and are added in at their weight.
    std::vector<float> m_activeWeight;
    double m_activeTunedHz = -1.0, m_activeRate = -1.0;
    uint32_t m_activeFilterHz = 0;
    std::vector<std::complex<float>> m_part;
    std::vector<int16_t> m_iq;
    int m_scaleDb = 0;  // the gain m_scale was worked out for
    float m_scale = 1.0f;
    uint64_t m_packetNo = 0;
    // Block tags: 8 bits of the block's number in I and 8 in Q, whole steps of 256, which every
    // format carries exactly.
    static constexpr size_t kTaggedBlocks = 65536;
    bool m_tagging = false;
    std::vector<BlockTuning> m_tagged;  // by block number modulo kTaggedBlocks
};

}  // namespace msiemu
