// SPDX-License-Identifier: MIT
#include "core/library/pocketsphinx_recognizer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pocketsphinx.h>

struct PocketSphinxRecognizer::Decoder {
    cmd_ln_t* config = nullptr;
    ps_decoder_t* ps = nullptr;

    ~Decoder() {
        if (ps) {
            ps_free(ps);
        }
        if (config) {
            cmd_ln_free_r(config);
        }
    }
};

PocketSphinxRecognizer::PocketSphinxRecognizer(QString modelFolder)
    : m_folder(std::move(modelFolder)) {
    if (m_folder.isEmpty()) {
        m_folder = qEnvironmentVariable("SONDRELIX_SPEECH_MODEL");
    }
    if (m_folder.isEmpty()) {
        m_folder = QString::fromLatin1(kDefaultModelFolder);
    }
}

PocketSphinxRecognizer::~PocketSphinxRecognizer() = default;

bool PocketSphinxRecognizer::load() {
    if (m_decoder) {
        return true;
    }
    const QDir folder(m_folder);
    const QString hmm = folder.filePath(QStringLiteral("en-us"));
    const QString lm = folder.filePath(QStringLiteral("en-us.lm.bin"));
    const QString dict = folder.filePath(QStringLiteral("cmudict-en-us.dict"));
    // The decoder reports a missing model only in its log; check before handing it the paths.
    if (!QFileInfo(hmm).isDir() || !QFileInfo::exists(hmm + QStringLiteral("/mdef"))
        || !QFileInfo(lm).isFile() || !QFileInfo(dict).isFile()) {
        return false;
    }
    const QByteArray hmmPath = QFile::encodeName(hmm);
    const QByteArray lmPath = QFile::encodeName(lm);
    const QByteArray dictPath = QFile::encodeName(dict);
    // 8 Gaussians per frame instead of 4 and a stronger word insertion penalty: measured on
    // five read LibriVox utterances (71 words) after the recogniser's clean-up, 31 % word
    // errors against 34 % with the defaults.
    //
    // The voice detector decides what reaches the decoder. The clean-up normalises a clip of
    // pure noise up to full level, and the default detector (threshold 2, 10 frames to start)
    // takes its bursts for speech ("how", "on one"). A higher threshold alone (4) hears nothing
    // there but also misses a first sentence that never rises 17 dB above its own background
    // for 0.1 s together ("the weather today will be sunny" was lost). A threshold of 2.75
    // that must hold for 20 frames (0.2 s) before speech starts, with 40 frames kept from
    // before that point, hears the first words of three synthetic sentences and nothing in
    // nine clips of noise (white noise at four levels, hum, narrow-FM hiss with and without a
    // carrier); at 3 two more words of the sentences are lost, at 2.5 the hiss gives words.
    const char* argv[] = {
        "-hmm",
        hmmPath.constData(),
        "-lm",
        lmPath.constData(),
        "-dict",
        dictPath.constData(),
        "-logfn",
        "/dev/null",
        "-topn",
        "8",
        "-wip",
        "0.2",
        "-vad_threshold",
        "2.75",
        "-vad_startspeech",
        "20",
        "-vad_prespeech",
        "40",
        "-vad_postspeech",
        "100",
    };
    auto decoder = std::make_unique<Decoder>();
    decoder->config = cmd_ln_parse_r(nullptr, ps_args(), static_cast<int>(std::size(argv)),
                                     const_cast<char**>(argv), FALSE);
    if (!decoder->config) {
        return false;
    }
    decoder->ps = ps_init(decoder->config);
    if (!decoder->ps) {
        return false;
    }
    m_decoder = std::move(decoder);
    return true;
}

bool PocketSphinxRecognizer::begin() {
    if (!m_decoder) {
        return false;
    }
    m_inUtterance = ps_start_utt(m_decoder->ps) >= 0;
    return m_inUtterance;
}

bool PocketSphinxRecognizer::feed(std::span<const std::int16_t> samples) {
    if (!m_decoder || !m_inUtterance) {
        return false;
    }
    return ps_process_raw(m_decoder->ps, samples.data(), samples.size(), FALSE, FALSE) >= 0;
}

std::optional<QString> PocketSphinxRecognizer::finish() {
    if (!m_decoder || !m_inUtterance) {
        return std::nullopt;
    }
    m_inUtterance = false;
    if (ps_end_utt(m_decoder->ps) < 0) {
        return std::nullopt;
    }
    std::int32_t score = 0;
    const char* hypothesis = ps_get_hyp(m_decoder->ps, &score);
    // No hypothesis at all is what silence and noise give.
    return hypothesis ? QString::fromUtf8(hypothesis) : QString();
}
