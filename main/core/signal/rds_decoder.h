// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

#include <QString>

struct msid_rds;

// Station information decoded from RDS, as the engine publishes it.
struct RDSInfo {
    std::optional<uint16_t> pi;          // programme identification, once confirmed
    std::optional<QString> stationName;  // programme service name, trimmed
    std::optional<QString> radioText;    // trimmed, inner space runs collapsed
    std::optional<int> programType;      // 0..31
    bool trafficProgram = false;
    int groups = 0;  // groups decoded since the last reset
    int errors = 0;  // uncorrectable blocks since the last reset

    bool operator==(const RDSInfo&) const = default;

    // The European programme-type name for 1..31 (10 is "Pop music"); none for 0 or unknown.
    std::optional<QString> programTypeName() const;
};

// The application's RDS decoder: the DSP thread feeds it each wide-FM block's multiplex; any
// thread reads the last published RDSInfo. A reset may be asked for from any thread: readers see
// empty information at once, and the feeding thread resets the kernel before its next block.
// The lock guards only the published value and the reset flag, never the kernel's work.
class RDSDecoder {
public:
    RDSDecoder();  // throws std::bad_alloc when the kernel cannot be made
    ~RDSDecoder();
    RDSDecoder(const RDSDecoder&) = delete;
    RDSDecoder& operator=(const RDSDecoder&) = delete;

    // The feeding (DSP) thread only: 240 kHz multiplex, 1.0 = 120 kHz deviation.
    void process(std::span<const float> mpx);
    RDSInfo current() const;
    void requestReset();

    // The 32 programme-type names, 0 ("None") to 31 ("Alarm").
    static const std::array<QString, 32>& ptyNames();

private:
    msid_rds* m_kernel = nullptr;
    mutable std::mutex m_lock;
    bool m_resetPending = false;
    RDSInfo m_info;
};
