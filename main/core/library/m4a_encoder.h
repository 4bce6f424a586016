// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <functional>

#include <QString>

// Encodes a WAV clip as AAC (FFmpeg's native encoder, 128 kbit/s, mono, 48 kHz) in an MPEG-4
// audio file. Any input rate is resampled to 48 kHz; only the first channel is used. Runs on the
// calling thread; any thread.
namespace M4AEncoder {

struct Outcome {
    bool cancelled = false;
    QString error;  // what failed, with FFmpeg's reason; empty on success

    bool ok() const { return !cancelled && error.isEmpty(); }
};

// Writes `output` (created or truncated). `progress` gets fractions 0...1 as the input is read;
// `cancel` is polled between frames. On failure or cancel `output` holds an unfinished file
// that the caller removes.
Outcome encode(const QString& input, const QString& output,
               const std::function<void(double)>& progress, const std::atomic<bool>& cancel);

}  // namespace M4AEncoder
