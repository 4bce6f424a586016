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
    // Adds it and waits a short, bounded while for the library's file to hold it, so that a
    // recording the person stopped does not come back after a kill as one a crash left behind.
    // Never waits on a disk that does not answer: true when the file holds it (or its write
    // failed) on return, false when the write was still under way.
    virtual bool addDurably(const Recording& recording) {
        add(recording);
        return true;
    }
};

// The speech-transcription queue.
class ClipTranscriber {
public:
    virtual ~ClipTranscriber() = default;
    virtual void enqueue(const Recording& recording) = 0;
};
