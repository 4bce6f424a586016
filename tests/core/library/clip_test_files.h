// SPDX-License-Identifier: MIT
// Audio clips for the recordings-library tests: WAV files built byte by byte (so a test can
// damage any field), clips written the way the engine writes them, and an event-loop wait.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThread>

#include "core/library/wav_writer.h"

namespace cliptest {

// A QCoreApplication for tests that run the event loop; made once, on first use.
inline QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "library-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Runs the event loop until `done` holds or `seconds` pass; returns whether it held.
inline bool waitUntil(const std::function<bool()>& done, double seconds = 30.0) {
    app();
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > static_cast<qint64>(seconds * 1000.0)) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

inline void put16(QByteArray& b, std::uint16_t v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

inline void put32(QByteArray& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.append(char((v >> (8 * i)) & 0xFF));
    }
}

inline QByteArray chunk(const char* id, const QByteArray& body) {
    QByteArray b(id, 4);
    put32(b, static_cast<std::uint32_t>(body.size()));
    b += body;
    if (body.size() % 2) {
        b.append('\0');
    }
    return b;
}

// A plain 16-byte fmt chunk body.
inline QByteArray formatBody(std::uint16_t format, std::uint16_t channels, std::uint32_t rate,
                             std::uint16_t bits) {
    QByteArray b;
    put16(b, format);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * channels * (bits / 8));
    put16(b, static_cast<std::uint16_t>(channels * (bits / 8)));
    put16(b, bits);
    return b;
}

inline QByteArray riff(const QByteArray& chunks) {
    QByteArray b("RIFF");
    put32(b, static_cast<std::uint32_t>(chunks.size() + 4));
    b += "WAVE";
    b += chunks;
    return b;
}

inline QByteArray pcm16Bytes(const std::vector<float>& samples) {
    QByteArray b;
    for (float x : samples) {
        const auto v = static_cast<std::int16_t>(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767));
        put16(b, static_cast<std::uint16_t>(v));
    }
    return b;
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    file.write(bytes);
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A clip written as the engine's audio recorder writes it: 16-bit mono WAV.
inline void writeClip(const QString& path, const std::vector<float>& samples, int rate = 48'000) {
    // The writer creates its file exclusively; tests write the same clip name more than once.
    QFile::remove(path);
    auto writer = WAVWriter::create(path, rate);
    if (!writer) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    writer->write(samples);
    writer->close();
}

inline std::vector<float> tone(std::size_t n, double hz, double amplitude = 0.5,
                               double rate = 48'000.0) {
    std::vector<float> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate));
    }
    return s;
}

inline std::vector<float> noise(std::size_t n, double amplitude, std::uint32_t seed = 7) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> gauss(0.0f, static_cast<float>(amplitude));
    std::vector<float> s(n);
    for (float& x : s) {
        x = gauss(rng);
    }
    return s;
}

}  // namespace cliptest
