// SPDX-License-Identifier: MIT
// Recordings cut off by SIGKILL: a child process records through the real recorders and writers
// and is killed at 20 random moments. After each kill the next start lists every recording in
// the folder exactly once, keeps every earlier entry, and holds each cut-off recording with at
// least 95 % of what was handed to its recorder before the kill.
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <random>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include "clip_test_files.h"
#include "core/library/library.h"
#include "core/library/library_file.h"
#include "core/library/recording_recovery.h"
#include "core/platform/app_paths.h"
#include "recording_progress.h"
#include "scoped_env.h"

namespace {

const testsupport::ScopedHome kHome;

constexpr int kRuns = 20;
constexpr double kAudioBlock = 4'800;  // the child's blocks
constexpr double kBandBlock = 2'500;
constexpr double kBandRate = 25'000;

RecordingProgress readProgress(const QString& path) {
    RecordingProgress progress;
    const QByteArray bytes = cliptest::readFile(path);
    if (bytes.size() == sizeof progress) {
        std::memcpy(&progress, bytes.constData(), sizeof progress);
    }
    return progress;
}

const Recording* entryTitled(const Library& library, const QString& title) {
    for (const Recording& r : library.items()) {
        if (r.title == title) {
            return &r;
        }
    }
    return nullptr;
}

}  // namespace

TEST(RecordingCrash, EveryRecordingSurvivesRandomKills) {
    cliptest::app();
    const QString folder = AppPaths::recordings();
    const QString libraryPath = LibraryFile::defaultPath();
    const QString progressPath = QString::fromStdString(kHome.path()) + QStringLiteral("/progress");
    std::mt19937 random(28);
    std::uniform_int_distribution<int> delayMs(0, 400);
    double worstAudio = 1.0;
    double worstBand = 1.0;
    std::vector<QUuid> kept;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        QFile::remove(progressPath);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(SONDRELIX_RECORDING_CHILD),
                    {libraryPath, progressPath, QString::number(run)});
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(
            cliptest::waitUntil([&] { return readProgress(progressPath).bandPairs > 0; }, 20.0));
        QThread::msleep(static_cast<unsigned long>(delayMs(random)));
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished());
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
        const RecordingProgress progress = readProgress(progressPath);

        // The next start.
        Library library(libraryPath, false);
        int added = -1;
        QObject::connect(&library, &Library::recoveryFinished, [&](int count) { added = count; });
        library.recoverRecordings();
        ASSERT_TRUE(cliptest::waitUntil([&] { return added >= 0; }));

        const QStringList files = QDir(folder).entryList(
            {QStringLiteral("*.wav"), QStringLiteral("*.sigmf-data")}, QDir::Files);
        EXPECT_EQ(library.items().size(), static_cast<std::size_t>(files.size()));
        for (const QString& name : files) {
            EXPECT_EQ(std::count_if(library.items().begin(), library.items().end(),
                                    [&](const Recording& r) { return r.fileName == name; }),
                      1)
                << name.toStdString();
        }
        for (const QUuid& id : kept) {
            EXPECT_TRUE(std::any_of(library.items().begin(), library.items().end(),
                                    [&](const Recording& r) { return r.id == id; }));
        }

        for (std::uint64_t clip = 0; clip < progress.finishedClips; ++clip) {
            EXPECT_NE(
                entryTitled(library, QStringLiteral("Run %1 clip %2 104.9 MHz").arg(run).arg(clip)),
                nullptr)
                << "finished clip " << clip;
        }
        // The clip under way: all it was handed, give or take the block the kill interrupted.
        const Recording* cut = entryTitled(
            library,
            QStringLiteral("Run %1 clip %2 104.9 MHz").arg(run).arg(progress.finishedClips));
        const double handed = static_cast<double>(progress.audioFrames);
        if (handed > 0) {
            ASSERT_NE(cut, nullptr);
            // Durations are stored in seconds; round back to whole frames.
            const double frames = std::round(cut->duration * 48'000);
            EXPECT_GE(frames, 0.95 * handed);
            EXPECT_LE(frames, handed + kAudioBlock);
            worstAudio = std::min(worstAudio, frames / handed);
        } else if (cut != nullptr) {
            EXPECT_LE(std::round(cut->duration * 48'000), kAudioBlock);
        }
        const auto band =
            std::find_if(library.items().begin(), library.items().end(), [&](const Recording& r) {
                return r.fileName.contains(QStringLiteral(" Run %1 band.").arg(run));
            });
        ASSERT_NE(band, library.items().end());
        const double pairs = std::round(band->duration * kBandRate);
        const double bandHanded = static_cast<double>(progress.bandPairs);
        EXPECT_GE(pairs, 0.95 * bandHanded);
        EXPECT_LE(pairs, bandHanded + kBandBlock);
        worstBand = std::min(worstBand, pairs / bandHanded);

        kept.clear();
        for (const Recording& r : library.items()) {
            kept.push_back(r.id);
        }
    }
    std::printf("worst share kept after a kill: audio %.4f, band %.4f (of what was handed over)\n",
                worstAudio, worstBand);
}

// A band recording stopped a moment before a kill: the next start lists it once, with all it
// was handed, and as stopped, not as cut off by a crash, whenever the library's file held it as
// Stop returned (on a disk that is slow to answer, Stop does not wait; the start-up scan then
// lists it from its file).
TEST(RecordingCrash, AStoppedBandRecordingIsListedAsStoppedAfterAKill) {
    cliptest::app();
    const QString libraryPath = LibraryFile::defaultPath();
    const QString progressPath = QString::fromStdString(kHome.path()) + QStringLiteral("/stopped");
    std::mt19937 random(7);
    std::uniform_int_distribution<int> delayMs(0, 20);
    int listedAtStop = 0;
    constexpr int kStops = 8;
    for (int run = 0; run < kStops; ++run) {
        SCOPED_TRACE(run);
        QFile::remove(progressPath);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(SONDRELIX_RECORDING_CHILD),
                    {libraryPath, progressPath, QString::number(run), QStringLiteral("stop")});
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(
            cliptest::waitUntil([&] { return readProgress(progressPath).bandStopped == 1; }, 20.0));
        QThread::msleep(static_cast<unsigned long>(delayMs(random)));
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished());
        const RecordingProgress progress = readProgress(progressPath);

        Library library(libraryPath, false);
        int added = -1;
        QObject::connect(&library, &Library::recoveryFinished, [&](int count) { added = count; });
        library.recoverRecordings();
        ASSERT_TRUE(cliptest::waitUntil([&] { return added >= 0; }));

        const QString name = QStringLiteral(" Run %1 stopped band.sigmf-data").arg(run);
        std::vector<Recording> entries;
        std::copy_if(library.items().begin(), library.items().end(), std::back_inserter(entries),
                     [&](const Recording& r) { return r.fileName.endsWith(name); });
        ASSERT_EQ(entries.size(), 1u);
        const Recording& band = entries.front();
        EXPECT_EQ(std::round(band.duration * kBandRate), static_cast<double>(progress.bandPairs));
        if (progress.bandListed == 1) {
            ++listedAtStop;
            EXPECT_EQ(added, 0);
            EXPECT_TRUE(band.notes.isEmpty()) << band.notes.toStdString();
        } else {
            // Its write may still have landed before the kill.
            EXPECT_TRUE(band.notes.isEmpty()
                        || band.notes == QString::fromLatin1(RecordingRecovery::kNote));
        }
    }
    std::printf("stopped band recordings held by the library's file as Stop returned: %d of %d\n",
                listedAtStop, kStops);
}
