// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "core/library/recording.h"

// What the radio engine needs of the recordings library and of the transcription queue. The
// library and the transcriber implement these; the engine holds them weakly and never learns
// more of either.

// The recordings library: its entries (newest first) and adding one.
class RecordingLibrary {
public:
    virtual ~RecordingLibrary() = default;
    virtual std::vector<Recording> recordingItems() const = 0;
    virtual void add(const Recording& recording) = 0;
    // Adds it and returns once the library's file holds it (or its write failed): a recording
    // the person stopped must not come back after a kill as one a crash left behind.
    virtual void addDurably(const Recording& recording) { add(recording); }
};

// The speech-transcription queue.
class ClipTranscriber {
public:
    virtual ~ClipTranscriber() = default;
    virtual void enqueue(const Recording& recording) = 0;
};
