// SPDX-License-Identifier: MIT
#pragma once

// What the scan thread needs of the receiver: retune it, and read the I/Q samples (interleaved
// floats, I then Q) that arrive after the retune. The engine's implementation drives the driver
// (with its settle hold, so samples of the settling time never arrive) and reads the engine's
// sample ring; tests drive the scan with a synthetic producer instead. No Qt.
//
// Threads: while a scan runs, only the scan thread calls these.

#include <cstddef>
#include <cstdint>

class ScanRadio {
public:
    virtual ~ScanRadio() = default;
    // Retunes to freqHz (whole hertz). Errors are not reported: a hop that gets no samples is
    // skipped by the scan.
    virtual void tune(std::uint64_t freqHz) = 0;
    // Floats waiting to be read.
    virtual std::size_t available() = 0;
    // Copies up to n floats into dst; returns the count copied.
    virtual std::size_t read(float* dst, std::size_t n) = 0;
    // A count that grows each time the samples delivered may not be one whole, contiguous run of
    // the tuning in effect (samples lost, the stream restarted, a retune that could not wait for
    // the delivery under way), counted before those samples can be read: a hop during which it
    // grew is not to be trusted. 0 for a receiver that cannot tell.
    virtual std::uint64_t disturbances() { return 0; }
};
