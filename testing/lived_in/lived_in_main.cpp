// SPDX-License-Identifier: MIT
// sx-lived-in DATA_FOLDER RECORDINGS_FOLDER
// Writes what a program that has been used for a while holds: DATA_FOLDER/activity.json, a week
// of scanning up to now on the emulated receiver's demo scene (its FM stations by their RDS names,
// five busy voice channels, transmitters learned and some given long names), and
// DATA_FOLDER/library.json with many recordings, whose small WAV files go to RECORDINGS_FOLDER.
// Deterministic but for the dates, which end now.

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include "activity_fixture.h"
#include "core/common/atomic_file.h"
#include "core/common/file_name.h"
#include "core/library/library_file.h"
#include "core/platform/app_paths.h"

namespace {

int fail(const QString& what, const QString& why) {
    std::fprintf(stderr, "sx-lived-in: %s: %s\n", qPrintable(what), qPrintable(why));
    return 1;
}

// Names people give the radios they come to know, some longer than any row has room for.
const std::array<const char*, 8> kTransmitterNames = {
    "Tower, north mast (the loud one)",
    "Approach controller, second position at the regional centre",
    "Coastguard rescue coordination centre",
    "Fishing vessel Marianne II out of the harbour",
    "Repeater on the water tower",
    "Kids next door with their walkie-talkies",
    "Harbour control",
    "Ferry Saint Christopher",
};

struct Clip {
    const char* title;
    double frequency;
    const char* mode;
    const char* preset;
    double seconds;
    const char* transcript;  // null: none
    const char* notes;
};

// What the library holds, newest first; repeated with older dates to make it long.
const std::array<Clip, 10> kClips = {
    {
     {"Approach 124.225 MHz", 124'225'000, "AM", "air", 14.5,
         "Approach, Speedbird five nine, descending flight level eight zero, information Kilo", ""},
     {"Saturday morning on the harbour: the lifeboat exercise off the breakwater with the "
         "coastguard helicopter",
         156'800'000, "NFM", "marine", 212.0, nullptr,
         "The helicopter winched a crew member from the deck twice. Good signal all the way."},
     {"SKYLARK", 104'900'000, "WFM", "fm", 1835.0, nullptr, ""},
     {"Tower 118.700 MHz", 118'700'000, "AM", "air", 6.2, nullptr, ""},
     {"PMR channel 3", 446'031'250, "NFM", "pmr", 3.1,
         "Are you at the gate yet? We are by the big tree next to the car park", ""},
     {"2 m repeater net, Sunday evening", 145'737'500, "NFM", "ham2m", 954.0, nullptr,
         "Weekly net. Seven check-ins."},
     {"Marine channel 16", 156'800'000, "NFM", "marine", 9.8, nullptr, ""},
     {"JAZZ 107 late night session with the quartet playing the whole second album", 107'300'000,
         "WFM", "fm", 3605.0, nullptr, ""},
     {"Approach 124.225 MHz", 124'225'000, "AM", "air", 22.0, "", ""},
     {"CITYBEAT", 95'800'000, "WFM", "fm", 61.0, nullptr, ""},
     }
};

// A 48 kHz mono 16-bit WAV holding a quarter of a second of a quiet tone.
QByteArray smallWav() {
    constexpr int kRate = 48'000;
    constexpr int kFrames = kRate / 4;
    QByteArray samples(kFrames * 2, '\0');
    for (int i = 0; i < kFrames; ++i) {
        const auto v = static_cast<qint16>((i / 24) % 2 ? 800 : -800);
        qToLittleEndian(v, samples.data() + 2 * i);
    }
    QByteArray wav;
    const auto u32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    const auto u16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    u32(quint32(36 + samples.size()));
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(quint32(samples.size()));
    return wav + samples;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: sx-lived-in DATA_FOLDER RECORDINGS_FOLDER\n");
        return 2;
    }
    const QString data = QString::fromLocal8Bit(argv[1]);
    const QString recordings = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(data) || !QDir().mkpath(recordings)) {
        return fail(data, QStringLiteral("cannot make the folders"));
    }

    // A week of scanning that ends now.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        return fail(scratch.path(), QStringLiteral("cannot make a scratch folder"));
    }
    activityfixture::Options options;
    options.scene = activityfixture::Scene::demo;
    options.from = addSeconds(systemNow(), -7 * 86400.0);
    const QString scratchLog = scratch.filePath(QStringLiteral("activity.json"));
    const auto fixture = activityfixture::feedActivityFixture(scratchLog, options);
    ActivityLog& log = *fixture->log;
    std::vector<Transmitter> learned;
    for (const auto& [id, t] : log.transmitters().all()) {
        learned.push_back(t);
    }
    std::sort(learned.begin(), learned.end(), [](const Transmitter& a, const Transmitter& b) {
        return a.channel != b.channel ? a.channel < b.channel : a.tag < b.tag;
    });
    for (size_t i = 0; i < learned.size() && i < kTransmitterNames.size(); ++i) {
        log.renameTransmitter(learned[i].id, QString::fromUtf8(kTransmitterNames[i]));
    }
    QFile logFile(scratchLog);
    QString error;
    if (log.hasUnsavedChanges() || !logFile.open(QIODevice::ReadOnly)
        || !writeFileAtomically(data + QStringLiteral("/activity.json"), logFile.readAll(),
                                &error)) {
        return fail(data + QStringLiteral("/activity.json"), error);
    }

    // Sixty recordings over the last weeks, newest first.
    const QByteArray wav = smallWav();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::vector<Recording> items;
    for (int n = 0; n < 60; ++n) {
        const Clip& clip = kClips[static_cast<size_t>(n) % kClips.size()];
        Recording r;
        r.kind = Recording::Kind::audio;
        r.trigger = clip.transcript != nullptr ? Recording::Trigger::transmission
                                               : Recording::Trigger::manual;
        r.title = QString::fromUtf8(clip.title);
        r.frequency = clip.frequency;
        r.mode = *DemodMode::fromRawValue(std::string_view(clip.mode));
        r.presetID = QString::fromLatin1(clip.preset);
        r.started = now.addSecs(-3600LL * (5 + 7 * n)).addSecs(-17 * n);
        r.duration = clip.seconds;
        r.sampleRate = 48'000;
        r.peakDB = -12.5f - float(n % 7);
        r.notes = QString::fromUtf8(clip.notes);
        r.starred = n % 4 == 1;
        if (clip.transcript != nullptr) {
            r.transcript = QString::fromUtf8(clip.transcript);
            r.transcriptState = r.transcript->isEmpty() ? Recording::TranscriptState::noSpeech
                                                        : Recording::TranscriptState::done;
        }
        const QString stem = sanitizeFileName(Recordings::stamp(r.started.toLocalTime())
                                              + QLatin1Char(' ') + r.title);
        r.fileName = Recordings::uniqueFileName(recordings, stem, {QStringLiteral(".wav")});
        r.bytes = wav.size();
        if (!writeFileAtomically(recordings + QLatin1Char('/') + r.fileName, wav, &error)) {
            return fail(recordings + QLatin1Char('/') + r.fileName, error);
        }
        items.push_back(std::move(r));
    }
    if (!writeFileAtomically(data + QStringLiteral("/library.json"), LibraryFile::encode(items),
                             &error)) {
        return fail(data + QStringLiteral("/library.json"), error);
    }
    return 0;
}
