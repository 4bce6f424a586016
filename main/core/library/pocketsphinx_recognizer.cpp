// SPDX-License-Identifier: MIT
#include "core/library/pocketsphinx_recognizer.h"

#include <algorithm>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pocketsphinx.h>
#include <sphinxbase/cmn.h>

struct PocketSphinxRecognizer::Decoder {
    cmd_ln_t* config = nullptr;
    ps_decoder_t* ps = nullptr;
    // The cepstral mean an utterance is decoded with. Live decoding moves the mean only after
    // 8 s of speech and keeps it for the next utterance, so a short clip was heard with the mean
    // the clips before it left: the same clip twice gave different words. Each clip is decoded
    // with its own mean instead, measured by study() (the model was trained with that, a whole
    // utterance's mean), or with the model's "-cmninit" when it was not studied.
    std::vector<mfcc_t> cmnStart;
    std::vector<double> cepstraSum;
    std::vector<mfcc_t> frames;  // one batch of study()'s cepstra
    long studiedFrames = 0;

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
    // errors against 34 % with the defaults (28 % since each clip is decoded with its own
    // cepstral mean).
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
    feat_t* features = ps_get_feat(decoder->ps);
    if (!features || !features->cmn_struct || feat_cepsize(features) <= 0) {
        return false;
    }
    decoder->cmnStart.resize(static_cast<size_t>(feat_cepsize(features)));
    cmn_live_get(features->cmn_struct, decoder->cmnStart.data());
    if (fe_get_output_size(ps_get_fe(decoder->ps)) != feat_cepsize(features)) {
        return false;
    }
    decoder->cepstraSum.assign(decoder->cmnStart.size(), 0.0);
    m_decoder = std::move(decoder);
    return true;
}

namespace {

constexpr int kStudyBatch = 64;  // frames of cepstra per front-end call

}  // namespace

bool PocketSphinxRecognizer::begin() {
    if (!m_decoder) {
        return false;
    }
    // A clip left unfinished (the transcription was stopped) goes with whatever it studied.
    if (m_inUtterance) {
        ps_end_utt(m_decoder->ps);
        m_inUtterance = false;
    }
    m_inClip = true;
    m_studying = false;
    m_decoder->studiedFrames = 0;
    return true;
}

bool PocketSphinxRecognizer::study(std::span<const std::int16_t> samples) {
    if (!m_decoder || !m_inClip || m_inUtterance) {
        return false;
    }
    Decoder& d = *m_decoder;
    fe_t* fe = ps_get_fe(d.ps);
    const size_t width = d.cmnStart.size();
    if (!m_studying) {
        // The front end as the decoding will find it: a new stream, a new utterance.
        fe_start_stream(fe);
        if (fe_start_utt(fe) < 0) {
            return false;
        }
        std::fill(d.cepstraSum.begin(), d.cepstraSum.end(), 0.0);
        d.studiedFrames = 0;
        d.frames.resize(kStudyBatch * width);
        m_studying = true;
    }
    std::vector<mfcc_t*> rows(kStudyBatch);
    for (int i = 0; i < kStudyBatch; ++i) {
        rows[size_t(i)] = d.frames.data() + size_t(i) * width;
    }
    const std::int16_t* at = samples.data();
    size_t left = samples.size();
    while (left > 0) {
        int32 made = kStudyBatch;
        int32 first = 0;
        if (fe_process_frames(fe, &at, &left, rows.data(), &made, &first) < 0) {
            return false;
        }
        for (int32 f = 0; f < made; ++f) {
            for (size_t c = 0; c < width; ++c) {
                d.cepstraSum[c] += MFCC2FLOAT(rows[size_t(f)][c]);
            }
        }
        d.studiedFrames += made;
        if (made == 0 && left > 0) {
            return false;  // the front end took nothing: it would never end
        }
    }
    return true;
}

bool PocketSphinxRecognizer::startUtterance() {
    Decoder& d = *m_decoder;
    // The mean of what study() saw (the front end's last buffered frames are left out: a few
    // of thousands), else the model's own starting mean.
    std::vector<mfcc_t> mean = d.cmnStart;
    if (m_studying && d.studiedFrames > 0) {
        for (size_t c = 0; c < mean.size(); ++c) {
            mean[c] = FLOAT2MFCC(d.cepstraSum[c] / double(d.studiedFrames));
        }
    }
    m_studying = false;
    // A new stream resets the front end's noise and voice estimates.
    if (ps_start_stream(d.ps) < 0) {
        return false;
    }
    cmn_live_set(ps_get_feat(d.ps)->cmn_struct, mean.data());
    m_inUtterance = ps_start_utt(d.ps) >= 0;
    return m_inUtterance;
}

bool PocketSphinxRecognizer::feed(std::span<const std::int16_t> samples) {
    if (!m_decoder || !m_inClip || (!m_inUtterance && !startUtterance())) {
        return false;
    }
    return ps_process_raw(m_decoder->ps, samples.data(), samples.size(), FALSE, FALSE) >= 0;
}

std::optional<QString> PocketSphinxRecognizer::finish() {
    if (!m_decoder || !m_inClip) {
        return std::nullopt;
    }
    m_inClip = false;
    if (!m_inUtterance && !startUtterance()) {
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
