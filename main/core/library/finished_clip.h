// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include <QDateTime>
#include <QString>

// A finished recording, as the recorders report it; the engine turns it into a library entry.
struct FinishedClip {
    QString fileName;        // the file's name inside the recordings folder
    QDateTime started;       // audio: when the squelch opened (or recording began)
    double duration = 0.0;   // seconds
    std::int64_t bytes = 0;  // file size; 0 when it cannot be read
    float peakDB = 0.0f;     // dBFS of the largest sample; 0 for band recordings

    friend bool operator==(const FinishedClip&, const FinishedClip&) = default;
};
