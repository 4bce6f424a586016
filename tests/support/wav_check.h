// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <gtest/gtest.h>

// Reads back a WAV file written by the program and checks its 44-byte header against the file's
// real size. Shared by the writer and recorder tests.
namespace wavcheck {

struct Wav {
    std::uint32_t riffSize = 0;
    std::uint32_t dataSize = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bits = 0;
    std::vector<std::int16_t> samples;
};

inline std::uint32_t le32(const char* p) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

inline std::uint16_t le16(const char* p) {
    std::uint16_t v = 0;
    std::memcpy(&v, p, 2);
    return v;
}

// Fails the current test when the header does not describe the file.
inline std::optional<Wav> read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 44) {
        ADD_FAILURE() << "shorter than a header: " << bytes.size();
        return std::nullopt;
    }
    const char* p = bytes.constData();
    EXPECT_EQ(std::memcmp(p, "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(p + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(std::memcmp(p + 36, "data", 4), 0);
    EXPECT_EQ(le32(p + 16), 16u);
    EXPECT_EQ(le16(p + 20), 1u);
    Wav wav;
    wav.riffSize = le32(p + 4);
    wav.channels = le16(p + 22);
    wav.sampleRate = le32(p + 24);
    EXPECT_EQ(le32(p + 28), wav.sampleRate * 2);
    EXPECT_EQ(le16(p + 32), 2u);
    wav.bits = le16(p + 34);
    wav.dataSize = le32(p + 40);
    EXPECT_EQ(wav.riffSize, static_cast<std::uint32_t>(bytes.size() - 8));
    EXPECT_EQ(wav.dataSize, static_cast<std::uint32_t>(bytes.size() - 44));
    wav.samples.resize(static_cast<size_t>(bytes.size() - 44) / 2);
    if (!wav.samples.empty()) {
        std::memcpy(wav.samples.data(), p + 44, wav.samples.size() * 2);
    }
    return wav;
}

// Asks sox's soxi what it makes of the file: 16-bit mono 48 kHz with `samples` samples. Skips
// (with a message) when soxi is not installed.
inline void expectSoxiAgrees(const QString& path, std::int64_t samples) {
    const QString soxi = QStandardPaths::findExecutable(QStringLiteral("soxi"));
    if (soxi.isEmpty()) {
        GTEST_SKIP() << "soxi is not installed (Debian package sox); header checked by hand only";
    }
    const auto ask = [&](const char* option) {
        QProcess process;
        process.start(soxi, {QString::fromLatin1(option), path});
        EXPECT_TRUE(process.waitForFinished(10'000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(ask("-r"), QStringLiteral("48000"));
    EXPECT_EQ(ask("-c"), QStringLiteral("1"));
    EXPECT_EQ(ask("-b"), QStringLiteral("16"));
    EXPECT_EQ(ask("-e"), QStringLiteral("Signed Integer PCM"));
    EXPECT_EQ(ask("-s"), QString::number(samples));
}

}  // namespace wavcheck
