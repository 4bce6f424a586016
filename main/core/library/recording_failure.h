// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>

#include <QString>

// Why a recording ended before it was asked to: one of its files could not be created or
// written. The recorders report it once, on the thread that met it, and record nothing more.
struct RecordingFailure {
    QString folder;    // the recordings folder
    QString fileName;  // the file inside it that failed; empty when none could be made
    int error = 0;     // the system's error number (ENOSPC: the disk is full)
    // Whether some of the recording is kept: a file of it holding samples was (or, for a band
    // recording, will be on finish) reported, so it reaches the library.
    bool kept = false;

    friend bool operator==(const RecordingFailure&, const RecordingFailure&) = default;
};

using RecordingFailureHandler = std::function<void(const RecordingFailure&)>;

// What a person reads when a recording stopped: why, naming the folder (that the disk is full only
// for ENOSPC; another error gets its own words), then what became of the recording and, where one
// helps, what to do.
QString recordingStoppedText(const RecordingFailure& failure);

// Writes all `size` bytes at the file position of `fd`, going on after short writes and
// interruptions. Returns the bytes written and, when that is fewer, the system's error number.
struct WriteResult {
    std::size_t written = 0;
    int error = 0;
};
WriteResult writeFully(int fd, const void* data, std::size_t size);
