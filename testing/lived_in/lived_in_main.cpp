// SPDX-License-Identifier: MIT
// sx-lived-in DATA_FOLDER RECORDINGS_FOLDER
// Writes what a program that has been used for a while holds: DATA_FOLDER/activity.json, a week
// of scanning up to now on the emulated receiver's demo scene (its FM stations by their RDS names,
// five busy voice channels, transmitters learned and some given long names), and
// DATA_FOLDER/library.json with many recordings, whose small WAV files go to RECORDINGS_FOLDER.
// Deterministic but for the dates, which end now.

#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QtEndian>

#include "core/common/atomic_file.h"
#include "core/library/library_file.h"
#include "core/platform/app_paths.h"
#include "lived_in.h"

namespace {

int fail(const QString& what, const QString& why) {
    std::fprintf(stderr, "sx-lived-in: %s: %s\n", qPrintable(what), qPrintable(why));
    return 1;
}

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
    QString error;
    if (!livedin::writeActivity(data + QStringLiteral("/activity.json"), &error)) {
        return fail(data + QStringLiteral("/activity.json"), error);
    }

    // The recordings, each with a small WAV file.
    const QByteArray wav = smallWav();
    std::vector<Recording> items = livedin::library(QDateTime::currentDateTimeUtc());
    for (Recording& r : items) {
        r.fileName =
            Recordings::uniqueFileName(recordings, r.fileName.chopped(4), {QStringLiteral(".wav")});
        r.bytes = wav.size();
        if (!writeFileAtomically(recordings + QLatin1Char('/') + r.fileName, wav, &error)) {
            return fail(recordings + QLatin1Char('/') + r.fileName, error);
        }
    }
    if (!writeFileAtomically(data + QStringLiteral("/library.json"), LibraryFile::encode(items),
                             &error)) {
        return fail(data + QStringLiteral("/library.json"), error);
    }
    return 0;
}
