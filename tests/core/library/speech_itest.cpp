// SPDX-License-Identifier: MIT
// Transcription end to end with the real recogniser (PocketSphinx with the en-us model): clips
// written as the engine writes them (48 kHz), cleaned up and recognised by the transcriber.
// The speech: five public-domain LibriVox readings from Debian's pocketsphinx-testdata package
// and three synthetic sentences kept beside this file (speech/), all 16 kHz, raised to 48 kHz;
// and the same speech sent by a handheld over narrow FM and received by the demodulator.
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "clip_test_files.h"
#include "core/library/clip_reader.h"
#include "core/library/library.h"
#include "core/library/pocketsphinx_recognizer.h"
#include "core/library/transcriber.h"
#include "core/platform/app_paths.h"
#include "core/signal/demodulator.h"
#include "core/signal/filter_design.h"
#include "sampled_fm.h"
#include "scoped_env.h"

namespace {

// Started through CTest or by hand, the tests write only into a home of their own: never into
// the user's Music, Downloads, Trash or settings.
const testsupport::ScopedHome kHome;

using namespace cliptest;
namespace sig = sondrelix::signals;

const QString kLibrivox = QStringLiteral("/usr/share/pocketsphinx/test/data/librivox");
const QString kSentences = QStringLiteral(SONDRELIX_SPEECH_SENTENCES);

// 16 kHz to 48 kHz: zeros between the samples, then a low-pass at 7 kHz with a gain of 3.
std::vector<float> upsample(const std::vector<float>& in) {
    const auto taps = FilterDesign::lowpass(127, 7'000.0, 48'000.0);
    std::vector<float> stuffed(in.size() * 3, 0.0f);
    for (size_t i = 0; i < in.size(); ++i) {
        stuffed[3 * i] = 3.0f * in[i];
    }
    std::vector<float> out(stuffed.size(), 0.0f);
    const size_t delay = taps.size() / 2;
    for (size_t n = 0; n < out.size(); ++n) {
        float acc = 0.0f;
        for (size_t k = 0; k < taps.size(); ++k) {
            const size_t at = n + delay;
            if (at >= k && at - k < stuffed.size()) {
                acc += taps[k] * stuffed[at - k];
            }
        }
        out[n] = acc;
    }
    return out;
}

QStringList words(const QString& text) {
    return text.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

int editDistance(const QStringList& a, const QStringList& b) {
    std::vector<int> d(static_cast<size_t>(b.size()) + 1);
    for (size_t j = 0; j < d.size(); ++j) {
        d[j] = static_cast<int>(j);
    }
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = d[0];
        d[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int up = d[static_cast<size_t>(j)];
            d[static_cast<size_t>(j)] = std::min({up + 1, d[static_cast<size_t>(j) - 1] + 1,
                                                  diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return d.back();
}

std::vector<float> readSamples(const QString& path) {
    auto reader = ClipReader::open(path);
    if (!reader) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    std::vector<float> samples(reader->frames());
    samples.resize(reader->read(0, samples.size(), samples.data()));
    return samples;
}

struct Utterance {
    QString name;
    std::vector<float> samples;  // 48 kHz
    QStringList reference;
};

// "<s> words </s> (utterance-id)" per line.
std::vector<Utterance> librivoxReadings() {
    std::vector<Utterance> out;
    const QStringList lines =
        QString::fromUtf8(readFile(kLibrivox + QStringLiteral("/transcription")))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const auto open = line.lastIndexOf(QLatin1Char('('));
        const QString id = line.mid(open + 1).chopped(1).trimmed();
        QString text = line.left(open);
        text.remove(QStringLiteral("<s>")).remove(QStringLiteral("</s>"));
        out.push_back(
            {id + QStringLiteral(".wav"),
             upsample(readSamples(kLibrivox + QLatin1Char('/') + id + QStringLiteral(".wav"))),
             words(text)});
    }
    return out;
}

// flite's "slt" voice, each sentence starting at once (make-sentences.sh).
std::vector<Utterance> sentences() {
    std::vector<Utterance> out;
    const QStringList lines =
        QString::fromUtf8(readFile(kSentences + QStringLiteral("/sentences.txt")))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = QStringLiteral("sentence-%1.wav").arg(i + 1);
        out.push_back(
            {name, upsample(readSamples(kSentences + QLatin1Char('/') + name)), words(lines[i])});
    }
    return out;
}

// A handheld keyed for half a second, the voice, and half a second more, over narrow FM at
// 2.5 kHz deviation, received 100 kHz off the tuned centre with carrier-to-noise `cnrDb` in
// the 12.5 kHz channel, and demodulated at the narrow-FM defaults: the clip the recorder writes.
std::vector<float> overNarrowFm(const std::vector<float>& voice, double cnrDb, uint64_t seed) {
    constexpr double kRate = 2'400'000.0;
    constexpr double kOffset = 100'000.0;
    constexpr double kAmplitude = 0.1;
    std::vector<float> message(24'000, 0.0f);
    const auto spoken = sig::handheldVoice(voice, 48'000.0);
    message.insert(message.end(), spoken.begin(), spoken.end());
    message.resize(message.size() + 24'000, 0.0f);

    Demodulator demodulator(kRate, DemodMode::nfm);
    demodulator.setOffset(kOffset);
    const double channel = demodulator.bandwidth();
    sig::MixSource air(sig::noisePowerForSnr(kAmplitude * kAmplitude, cnrDb, kRate, channel), seed);
    auto& fm = static_cast<sig::SampledFmSource&>(air.add(std::make_unique<sig::SampledFmSource>(
        sig::Clock{kRate}, kOffset, kAmplitude, std::move(message), 48'000.0, 2'500.0)));
    std::vector<float> audio;
    std::vector<float> iq;
    auto pairs = static_cast<size_t>(fm.duration() * kRate);
    while (pairs > 0) {
        const size_t block = std::min<size_t>(pairs, 65'536);
        iq.resize(2 * block);
        air.generate(iq.data(), block);
        demodulator.process(iq.data(), block, audio);
        pairs -= block;
    }
    return audio;
}

struct Score {
    int errors = 0;
    int words = 0;
    double rate() const { return words ? static_cast<double>(errors) / words : 1.0; }
};

class SpeechTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        if (!QFileInfo::exists(kLibrivox + QStringLiteral("/transcription"))
            || !QFileInfo::exists(
                QString::fromLatin1(PocketSphinxRecognizer::kDefaultModelFolder))) {
            GTEST_SKIP() << "pocketsphinx-testdata or pocketsphinx-en-us is not installed";
        }
        m_library =
            std::make_unique<Library>(QString::fromStdString(m_dir.file("library.json")), false);
    }

    Recording addClip(const QString& name, const std::vector<float>& samples48k) {
        writeClip(AppPaths::recordings() + QLatin1Char('/') + name, samples48k);
        Recording r;
        r.kind = Recording::Kind::audio;
        r.fileName = name;
        r.duration = static_cast<double>(samples48k.size()) / 48'000.0;
        r.sampleRate = 48'000;
        m_library->add(r);
        return r;
    }

    const Recording& entry(const QUuid& id) const {
        return *std::find_if(m_library->items().begin(), m_library->items().end(),
                             [&](const Recording& r) { return r.id == id; });
    }

    // Every utterance as a clip through one transcriber, in order; what it heard in each.
    std::vector<QStringList> transcribe(const std::vector<Utterance>& utterances) {
        Transcriber transcriber;
        transcriber.setLibrary(m_library.get());
        std::vector<QUuid> ids;
        for (const Utterance& u : utterances) {
            const Recording r = addClip(u.name, u.samples);
            transcriber.enqueue(r);
            ids.push_back(r.id);
        }
        std::vector<QStringList> heard;
        // A busy machine makes every clip slow, and the noisy ones slower: wait for as long as
        // clips keep finishing; stuck is a clip that never does.
        for (qsizetype left = transcriber.busy().size(); left > 0;
             left = transcriber.busy().size()) {
            if (!waitUntil([&] { return transcriber.busy().size() < left; }, 300.0)) {
                ADD_FAILURE() << "a transcription never finished; " << left << " clips left";
                return heard;
            }
        }
        for (const QUuid& id : ids) {
            const Recording& r = entry(id);
            EXPECT_EQ(r.transcriptState, Recording::TranscriptState::done)
                << r.fileName.toStdString();
            heard.push_back(words(r.transcript.value_or(QString())));
        }
        return heard;
    }

    static Score score(const char* what, const std::vector<Utterance>& utterances,
                       const std::vector<QStringList>& heard) {
        Score s;
        for (size_t i = 0; i < utterances.size() && i < heard.size(); ++i) {
            s.errors += editDistance(utterances[i].reference, heard[i]);
            s.words += static_cast<int>(utterances[i].reference.size());
            std::printf("  heard: %s\n", qPrintable(heard[i].join(QLatin1Char(' '))));
        }
        std::printf("%s: word error rate %d / %d = %.1f %%\n", what, s.errors, s.words,
                    100.0 * s.rate());
        return s;
    }

    testsupport::TempDir m_dir;
    std::unique_ptr<Library> m_library;
};

TEST_F(SpeechTest, LibrivoxReadingsThroughCleanUpAndRecogniser) {
    const auto readings = librivoxReadings();
    ASSERT_EQ(readings.size(), 5u);
    const Score s = score("readings", readings, transcribe(readings));
    ASSERT_EQ(s.words, 71);
    EXPECT_LE(s.rate(), 0.34);
}

// Each sentence starts with its first word in the first samples: the recogniser hears it only
// with quiet in front, and hears the rest well only with the band above 3.6 kHz.
TEST_F(SpeechTest, SentencesThatStartAtOnceAreHeardFromTheFirstWord) {
    const auto spoken = sentences();
    ASSERT_EQ(spoken.size(), 3u);
    const auto heard = transcribe(spoken);
    ASSERT_EQ(heard.size(), spoken.size());
    for (size_t i = 0; i < spoken.size(); ++i) {
        SCOPED_TRACE(spoken[i].name.toStdString());
        ASSERT_FALSE(heard[i].isEmpty());
        EXPECT_EQ(heard[i].front(), spoken[i].reference.front());
    }
    EXPECT_LE(score("sentences", spoken, heard).rate(), 0.2);
}

// Narrow FM carries telephone-band speech, which the telephone-band clean-up was made for; the
// wideband one must hear it no worse. Measured on these eight clips: the telephone-band
// clean-up with the former voice detector (threshold 4, 10 frames) got 77 of the 104 words
// wrong (74.0 %); the bound leaves two words for the noise of a single draw.
TEST_F(SpeechTest, NarrowFmSpeechAt30dBIsHeardNoWorseThanBefore) {
    std::vector<Utterance> received = sentences();
    for (Utterance& u : librivoxReadings()) {
        received.push_back(std::move(u));
    }
    ASSERT_EQ(received.size(), 8u);
    uint64_t seed = 1;
    for (Utterance& u : received) {
        u.name = QStringLiteral("nfm-") + u.name;
        u.samples = overNarrowFm(u.samples, 30.0, seed++);
    }
    const Score s = score("narrow FM at 30 dB", received, transcribe(received));
    ASSERT_EQ(s.words, 104);
    EXPECT_LE(s.errors, 79);
}

// One recogniser hears many clips. What it heard in one must not change what it hears in the
// next: the same clip gives the same text, whatever came before it.
TEST_F(SpeechTest, TheSameClipGivesTheSameTextEveryTime) {
    std::vector<Utterance> readings = librivoxReadings();
    ASSERT_GE(readings.size(), 2u);
    Utterance over = readings[0];
    over.name = QStringLiteral("nfm-") + over.name;
    over.samples = overNarrowFm(over.samples, 20.0, 7);
    std::vector<Utterance> clips;
    for (const Utterance* u : {&readings[0], &over, &readings[1], &readings[0], &over}) {
        clips.push_back(*u);
        clips.back().name = QString::number(clips.size()) + QLatin1Char('-') + u->name;
    }
    const auto heard = transcribe(clips);
    ASSERT_EQ(heard.size(), clips.size());
    EXPECT_FALSE(heard[0].isEmpty());
    EXPECT_EQ(heard[3].join(QLatin1Char(' ')).toStdString(),
              heard[0].join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(heard[4].join(QLatin1Char(' ')).toStdString(),
              heard[1].join(QLatin1Char(' ')).toStdString());
}

TEST_F(SpeechTest, NoiseOnlyIsNoSpeech) {
    Transcriber transcriber;
    transcriber.setLibrary(m_library.get());
    const Recording r = addClip(QStringLiteral("hiss.wav"), noise(48'000 * 3, 0.05));
    transcriber.enqueue(r);
    ASSERT_TRUE(waitUntil([&] { return transcriber.busy().isEmpty(); }, 120.0));
    EXPECT_EQ(entry(r.id).transcriptState, Recording::TranscriptState::noSpeech);
    EXPECT_EQ(entry(r.id).transcript, std::nullopt);
}

TEST_F(SpeechTest, EmptyModelFolderIsUnavailable) {
    const QString empty = QString::fromStdString(m_dir.file("no-model"));
    QDir().mkpath(empty);
    testsupport::ScopedEnv model("SONDRELIX_SPEECH_MODEL", empty.toStdString());
    Transcriber transcriber;
    transcriber.setLibrary(m_library.get());
    const Recording r = addClip(QStringLiteral("voice.wav"), tone(48'000, 300.0));
    transcriber.enqueue(r);
    ASSERT_TRUE(waitUntil([&] { return transcriber.busy().isEmpty(); }, 60.0));
    EXPECT_EQ(transcriber.availability(), Transcriber::Availability::unsupported);
    EXPECT_EQ(entry(r.id).transcriptState, Recording::TranscriptState::unavailable);
}

}  // namespace
