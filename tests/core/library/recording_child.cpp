// SPDX-License-Identifier: MIT
// The child of the crash test: records as the engine does until it is killed. Usage:
//   library_recording_child LIBRARY PROGRESS RUN [stop]
// Into the recordings folder it records a band recording at 25 kS/s for its whole life ("Run
// <RUN> band"), and audio clips one after the other ("Run <RUN> clip <n> 104.9 MHz", n from 0):
// a few that it finishes (their entries go to the library at LIBRARY, as the engine hands them
// over) and then one that never ends. After each block it stores in PROGRESS what it has handed
// to the recorders so far (RecordingProgress), so that the parent knows what was written before
// the kill. With "stop" it records only the band recording ("Run <RUN> stopped band"), stops it
// after a few blocks and hands its entry over as the engine's Stop does, then waits for the kill.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <fcntl.h>
#include <unistd.h>

#include "core/library/audio_recorder.h"
#include "core/library/band_recorder.h"
#include "core/library/library.h"
#include "recording_progress.h"

namespace {

constexpr std::size_t kAudioBlock = 4'800;  // 0.1 s at 48 kHz
constexpr double kBandRate = 25'000.0;
constexpr std::size_t kBandBlock = 2 * 2'500;  // 0.1 s of pairs

Recording entryFor(const FinishedClip& clip, const QString& title) {
    Recording r;
    r.kind = Recording::Kind::audio;
    r.trigger = Recording::Trigger::manual;
    r.fileName = clip.fileName;
    r.title = title;
    r.frequency = 104'900'000;
    r.mode = DemodMode::wfm;
    r.started = clip.started;
    r.duration = clip.duration;
    r.bytes = clip.bytes;
    r.sampleRate = 48'000;
    r.peakDB = clip.peakDB;
    return r;
}

Recording bandEntryFor(const FinishedClip& clip) {
    Recording r;
    r.kind = Recording::Kind::band;
    r.trigger = Recording::Trigger::manual;
    r.fileName = clip.fileName;
    r.title = QStringLiteral("Band around 104.9 MHz");
    r.frequency = 104'900'000;
    r.started = clip.started;
    r.duration = clip.duration;
    r.bytes = clip.bytes;
    r.sampleRate = kBandRate;
    r.iqFormat = IQFormat::ci16;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const bool stop = argc == 5 && std::strcmp(argv[4], "stop") == 0;
    if (argc != 4 && !stop) {
        std::fputs("usage: library_recording_child LIBRARY PROGRESS RUN [stop]\n", stderr);
        return 2;
    }
    QCoreApplication app(argc, argv);
    Library library(QString::fromLocal8Bit(argv[1]), false);
    const int progressFd = ::open(argv[2], O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (progressFd < 0) {
        return 1;
    }
    const int run = std::atoi(argv[3]);
    std::mt19937 random(static_cast<std::uint32_t>(run));

    RecordingProgress progress;
    auto store = [&] {
        // One small write at offset 0: a kill never leaves half of it.
        if (::pwrite(progressFd, &progress, sizeof progress, 0) != sizeof progress) {
            std::_Exit(1);
        }
    };

    auto band = BandRecorder::create(
        (stop ? QStringLiteral("Run %1 stopped band") : QStringLiteral("Run %1 band")).arg(run),
        kBandRate, 104'900'000.0);
    if (!band) {
        return 1;
    }
    std::vector<float> audio(kAudioBlock);
    std::vector<float> pairs(kBandBlock);
    std::uniform_int_distribution<int> finishedClips(0, 2);
    std::uniform_int_distribution<int> clipBlocks(2, 12);
    if (stop) {
        const int blocks = clipBlocks(random);
        for (int b = 0; b < blocks; ++b) {
            for (std::size_t i = 0; i < kBandBlock; ++i) {
                pairs[i] = static_cast<float>(0.25 * std::sin(0.01 * static_cast<double>(i + b)));
            }
            band->write(pairs.data(), pairs.size());
            progress.bandPairs += kBandBlock / 2;
            store();
        }
        const std::optional<FinishedClip> finished = band->finish();
        if (!finished) {
            return 1;
        }
        progress.bandListed = library.addDurably(bandEntryFor(*finished)) ? 1 : 0;
        progress.bandStopped = 1;
        store();
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));  // until killed
        }
    }
    const int toFinish = finishedClips(random);
    std::uint64_t t = 0;
    for (int clip = 0;; ++clip) {
        const QString title = QStringLiteral("Run %1 clip %2 104.9 MHz").arg(run).arg(clip);
        AudioRecorder recorder(
            AudioRecorder::Mode::continuous, title,
            [&](const FinishedClip& finished) { library.add(entryFor(finished, title)); });
        progress.audioFrames = 0;
        const int blocks = clip < toFinish ? clipBlocks(random) : -1;  // -1: until killed
        for (int b = 0; b != blocks; ++b) {
            for (std::size_t i = 0; i < kAudioBlock; ++i, ++t) {
                audio[i] = static_cast<float>(0.5 * std::sin(0.01 * static_cast<double>(t)));
            }
            for (std::size_t i = 0; i < kBandBlock; ++i) {
                pairs[i] = audio[i % kAudioBlock] * 0.5f;
            }
            recorder.write(audio, true);
            band->write(pairs.data(), pairs.size());
            progress.audioFrames += kAudioBlock;
            progress.bandPairs += kBandBlock / 2;
            store();
            // About 50 times real time: enough blocks before any kill, little disk.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        recorder.finish();
        progress.audioFrames = 0;
        ++progress.finishedClips;
        store();
    }
}
