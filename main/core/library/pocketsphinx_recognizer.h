// SPDX-License-Identifier: MIT
#pragma once

#include "core/library/speech_recognizer.h"

// US English recognition with PocketSphinx and the model of Debian's pocketsphinx-en-us package.
// The model folder holds "en-us" (the acoustic model), "en-us.lm.bin" and "cmudict-en-us.dict";
// SONDRELIX_SPEECH_MODEL names another folder of that layout.
class PocketSphinxRecognizer : public SpeechRecognizer {
public:
    static constexpr const char* kDefaultModelFolder = "/usr/share/pocketsphinx/model/en-us";

    // An empty folder: SONDRELIX_SPEECH_MODEL when set, else the default.
    explicit PocketSphinxRecognizer(QString modelFolder = QString());
    ~PocketSphinxRecognizer() override;

    bool load() override;
    bool begin() override;
    bool study(std::span<const std::int16_t> samples) override;
    bool feed(std::span<const std::int16_t> samples) override;
    std::optional<QString> finish() override;

    QString modelFolder() const { return m_folder; }

private:
    struct Decoder;
    QString m_folder;
    std::unique_ptr<Decoder> m_decoder;
    // Decodes from here on with the mean study() measured (the model's own without one).
    bool startUtterance();

    bool m_inClip = false;       // between begin() and finish()
    bool m_inUtterance = false;  // the decoder's utterance has started
    bool m_studying = false;
};
