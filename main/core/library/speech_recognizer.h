// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include <QString>

// An on-device speech recogniser for 16 kHz mono 16-bit audio. The transcription worker makes
// it, loads it once and keeps it; every call comes from that one thread.
class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;

    // Loads the model (slow: about a second). False when there is none to load.
    virtual bool load() = 0;
    // One utterance: begin; then, when the recording is at hand, the whole of it once through
    // study() (in order, in any number of calls), so the recogniser can set itself to it; then
    // any number of feeds; then finish. A false or a none is an error of the recogniser;
    // finish() gives the best hypothesis, which may be empty text. What an utterance gives
    // depends on it alone: nothing heard in an earlier one carries over, and a begin drops an
    // utterance left unfinished.
    virtual bool begin() = 0;
    virtual bool study(std::span<const std::int16_t> /*samples*/) { return true; }
    virtual bool feed(std::span<const std::int16_t> samples) = 0;
    virtual std::optional<QString> finish() = 0;
};

// Makes the recogniser the transcription worker uses; called on that worker.
using SpeechRecognizerFactory = std::function<std::unique_ptr<SpeechRecognizer>()>;
