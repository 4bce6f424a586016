// SPDX-License-Identifier: MIT
#include "core/library/file_feeder.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../library/iq_test_files.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kRate = 480'000;  // on the playback grid: no resampler

// Every pair carries its own index: I = k mod 2^15, Q = k / 2^15 (both as 16-bit samples), so
// a pair read from the ring tells where in the file it came from.
QByteArray indexedPairs(std::size_t pairs) {
    QByteArray b(qsizetype(pairs * 4), Qt::Uninitialized);
    auto* p = reinterpret_cast<unsigned char*>(b.data());
    for (std::size_t k = 0; k < pairs; ++k, p += 4) {
        p[0] = static_cast<unsigned char>(k & 0xFF);
        p[1] = static_cast<unsigned char>((k >> 8) & 0x7F);
        p[2] = static_cast<unsigned char>((k >> 15) & 0xFF);
        p[3] = static_cast<unsigned char>((k >> 23) & 0x7F);
    }
    return b;
}

std::int64_t indexOf(const float* pair) {
    return std::lround(pair[0] * 32768.0f) + std::lround(pair[1] * 32768.0f) * 32768;
}

struct Report {
    double seconds;
    bool finished;
};

// Collects progress reports from the feeder's thread.
class Progress {
public:
    FileFeeder::ProgressCallback callback() {
        return [this](double seconds, bool finished) {
            std::lock_guard lock(m_mutex);
            m_reports.push_back({seconds, finished});
            m_changed.notify_all();
        };
    }
    bool waitFinished(std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(
            lock, timeout, [this] { return !m_reports.empty() && m_reports.back().finished; });
    }
    std::vector<Report> reports() {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }
    int finishedCount() {
        int n = 0;
        for (const Report& r : reports()) {
            n += r.finished ? 1 : 0;
        }
        return n;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Report> m_reports;
};

// Polls `done` until it holds; false only after a minute, long past anything a busy machine
// takes.
template <typename Done>
bool eventually(Done done) {
    const auto deadline = Clock::now() + 60s;
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Waits until the feeder has gone round `turns` more times holding still in a pause.
bool heldFor(const FileFeeder& feeder, std::uint64_t turns) {
    const std::uint64_t from = feeder.pausedTurns();
    return eventually([&] { return feeder.pausedTurns() >= from + turns; });
}

class FileFeederTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_ring = td_ring_create(std::size_t{1} << 23);  // 4 Mi pairs: nothing drops here
        ASSERT_NE(m_ring, nullptr);
    }
    void TearDown() override { td_ring_destroy(m_ring); }

    IQSource writeSource(const char* name, const QByteArray& bytes, double rate,
                         IQFormat format = IQFormat::ci16) {
        IQSource source;
        source.url = m_dir.filePath(QString::fromLatin1(name));
        iqtest::writeFile(source.url, bytes);
        source.format = format;
        source.sampleRate = rate;
        source.center = 100e6;
        return source;
    }

    std::vector<float> drain() {
        std::vector<float> out(td_ring_available(m_ring));
        out.resize(td_ring_read(m_ring, out.data(), out.size()));
        return out;
    }

    QTemporaryDir m_dir;
    td_ring_t* m_ring = nullptr;
};

TEST_F(FileFeederTest, CreationNeedsAPlayableRateAndAReadableFile) {
    struct Row {
        const char* name;
        double rate;
        bool fileExists;
        std::optional<double> outputRate;
    };
    const Row rows[] = {
        {"rate_on_the_grid", 2'400'000,    true,  2'400'000   },
        {"rate_rounded_up",  2'000'000,    true,  2'400'000   },
        {"ten_kilohertz",    10'000,       true,  std::nullopt},
        {"twenty_megahertz", 20'000'000,   true,  std::nullopt},
        {"nan_rate",         std::nan(""), true,  std::nullopt},
        {"missing_file",     2'400'000,    false, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IQSource source = writeSource(row.name, indexedPairs(16), row.rate);
        if (!row.fileExists) {
            source.url += QStringLiteral(".absent");
        }
        const auto feeder = FileFeeder::create(source, m_ring);
        ASSERT_EQ(feeder != nullptr, row.outputRate.has_value());
        if (feeder) {
            EXPECT_EQ(feeder->outputRate(), *row.outputRate);
            EXPECT_EQ(feeder->totalPairs(), 16u);
        }
    }
}

// The one timing check: the feeder paces itself to the file's own rate, never ahead of it by
// more than its ~50 ms lead. (A busy machine may hold it back; how far is not its pacing.)
TEST_F(FileFeederTest, TwoSecondFilePlaysInTwoSeconds) {
    const std::size_t pairs = std::size_t(2 * kRate);
    const auto feeder =
        FileFeeder::create(writeSource("two.cs16", indexedPairs(pairs), kRate), m_ring);
    ASSERT_NE(feeder, nullptr);
    EXPECT_DOUBLE_EQ(feeder->duration(), 2.0);
    Progress progress;
    feeder->onProgress = progress.callback();
    const auto start = Clock::now();
    feeder->start();
    ASSERT_TRUE(progress.waitFinished(60s));
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GE(elapsed, 2.0 - 0.06);

    const std::vector<Report> reports = progress.reports();
    EXPECT_EQ(progress.finishedCount(), 1);
    EXPECT_DOUBLE_EQ(reports.back().seconds, 2.0);
    for (std::size_t k = 1; k < reports.size(); ++k) {
        EXPECT_GE(reports[k].seconds, reports[k - 1].seconds);
    }
    const std::vector<float> out = drain();
    ASSERT_EQ(out.size(), 2 * pairs);
    for (std::size_t k = 0; k < pairs; k += 997) {
        ASSERT_EQ(indexOf(&out[2 * k]), std::int64_t(k));
    }
}

TEST_F(FileFeederTest, EndReportCarriesTheLastWholePair) {
    QByteArray bytes = indexedPairs(24'000);
    bytes.append("\1\2\3", 3);  // a trailing partial pair is not played
    const auto feeder = FileFeeder::create(writeSource("short.cs16", bytes, kRate), m_ring);
    ASSERT_NE(feeder, nullptr);
    Progress progress;
    feeder->onProgress = progress.callback();
    feeder->start();
    ASSERT_TRUE(progress.waitFinished(2s));
    EXPECT_DOUBLE_EQ(progress.reports().back().seconds, 24'000 / kRate);
    EXPECT_EQ(progress.finishedCount(), 1);
    EXPECT_EQ(drain().size(), 2u * 24'000);
}

TEST_F(FileFeederTest, PauseHoldsStillAndResumesWithoutABurst) {
    const auto feeder = FileFeeder::create(
        writeSource("pause.cs16", indexedPairs(std::size_t(4 * kRate)), kRate), m_ring);
    ASSERT_NE(feeder, nullptr);
    feeder->start();
    auto waitForSamples = [this] {
        const auto deadline = Clock::now() + 30s;
        while (td_ring_available(m_ring) == 0 && Clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
    };
    waitForSamples();
    feeder->setPaused(true);
    EXPECT_TRUE(feeder->paused());
    // Once paused, only the 20 ms chunk under way may still land, and nothing after the feeder
    // has seen the pause, however long the pause lasts (30 turns of holding still, at least
    // 600 ms) and however late anything runs. The ring is not read meanwhile, so it counts
    // everything.
    const std::size_t atPause = td_ring_available(m_ring);
    const std::size_t chunk = 2 * std::size_t(kRate / 50);
    ASSERT_TRUE(heldFor(*feeder, 1));
    const std::size_t held = td_ring_available(m_ring);
    EXPECT_LE(held, atPause + chunk) << "samples written after the pause was asked for";
    ASSERT_TRUE(heldFor(*feeder, 30));
    EXPECT_EQ(td_ring_available(m_ring), held) << "samples written while paused";
    const std::vector<float> before = drain();

    const auto resumed = Clock::now();
    feeder->setPaused(false);
    // A tenth of a second of the file, at whatever pace the machine allows.
    ASSERT_TRUE(
        eventually([&] { return td_ring_available(m_ring) >= 2 * std::size_t(kRate / 10); }));
    const std::vector<float> after = drain();
    const double elapsed = std::chrono::duration<double>(Clock::now() - resumed).count();
    feeder->stop();
    // Live pace gives the time since resuming plus the ~50 ms lead and a chunk; making up the
    // pause would add at least its 600 ms.
    const double secondsSent = double(after.size() / 2) / kRate;
    EXPECT_GT(secondsSent, 0.0);
    EXPECT_LT(secondsSent, elapsed + 0.2);
    // It goes on where it stopped.
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(indexOf(&after[0]), indexOf(&before[before.size() - 2]) + 1);
}

// Seeks are carried out even while paused; the pair after a seek is the one asked for.
TEST_F(FileFeederTest, SeekMovesToThePairAskedFor) {
    const std::size_t pairs = std::size_t(1.5 * kRate);
    struct Row {
        const char* name;
        std::vector<double> seeks;  // in order; the last valid one counts
        std::int64_t firstPair;
    };
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const Row rows[] = {
        {"one_second",               {1.0},            480'000},
        {"fraction_truncated",       {0.1234567},      59'259 },
        {"negative_clamps_to_start", {1.0, -5.0},      0      },
        {"nan_ignored",              {0.5, nan},       240'000},
        {"infinities_ignored",       {0.5, inf, -inf}, 240'000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto feeder =
            FileFeeder::create(writeSource("seek.cs16", indexedPairs(pairs), kRate), m_ring);
        ASSERT_NE(feeder, nullptr);
        feeder->setPaused(true);
        feeder->start();
        for (double s : row.seeks) {
            feeder->seek(s);
        }
        // The seeks are taken at the loop's next turn, paused or not; nothing is written.
        ASSERT_TRUE(heldFor(*feeder, 2));
        EXPECT_EQ(td_ring_available(m_ring), 0u);
        feeder->setPaused(false);
        ASSERT_TRUE(eventually([&] { return td_ring_available(m_ring) >= 2; }));
        feeder->stop();
        const std::vector<float> out = drain();
        ASSERT_GE(out.size(), 2u);
        EXPECT_EQ(indexOf(&out[0]), row.firstPair);
        for (std::size_t k = 1; k < out.size() / 2; ++k) {
            ASSERT_EQ(indexOf(&out[2 * k]), row.firstPair + std::int64_t(k));
        }
    }
}

TEST_F(FileFeederTest, SeekPastTheEndEndsTheFile) {
    const auto feeder = FileFeeder::create(
        writeSource("end.cs16", indexedPairs(std::size_t(kRate)), kRate), m_ring);
    ASSERT_NE(feeder, nullptr);
    Progress progress;
    feeder->onProgress = progress.callback();
    feeder->seek(3600);
    feeder->start();
    ASSERT_TRUE(progress.waitFinished(1s));
    EXPECT_DOUBLE_EQ(progress.reports().back().seconds, 1.0);
    EXPECT_EQ(td_ring_available(m_ring), 0u);
}

TEST_F(FileFeederTest, LoopingStartsAgainAndNeverReportsTheEnd) {
    const std::size_t pairs = 24'000;  // 50 ms
    const auto feeder =
        FileFeeder::create(writeSource("loop.cs16", indexedPairs(pairs), kRate), m_ring);
    ASSERT_NE(feeder, nullptr);
    Progress progress;
    feeder->onProgress = progress.callback();
    feeder->setLoops(true);
    const auto started = Clock::now();
    feeder->start();
    const auto deadline = started + 30s;
    while (td_ring_available(m_ring) / 2 <= 3 * pairs && Clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(100ms);
    feeder->stop();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_EQ(progress.finishedCount(), 0);
    const std::vector<float> out = drain();
    ASSERT_GT(out.size() / 2, 3 * pairs) << "it did not come round several times";
    // Coming round keeps real-time pace: no more than the time it ran plus the ~50 ms lead.
    // (Each restart once reset the pacing, so a 50 ms file went round at disk speed.)
    EXPECT_LT(double(out.size() / 2) / kRate, elapsed + 0.1);
    for (std::size_t k = 0; k < out.size() / 2; ++k) {
        ASSERT_EQ(indexOf(&out[2 * k]), std::int64_t(k % pairs)) << k;
    }
}

// A looping file that stops giving samples (truncated after it was opened) must not restart in
// a tight loop for ever: it ends with the final report.
TEST_F(FileFeederTest, LoopingFileThatYieldsNothingEnds) {
    const IQSource source = writeSource("shrinks.cs16", indexedPairs(48'000), kRate);
    const auto feeder = FileFeeder::create(source, m_ring);
    ASSERT_NE(feeder, nullptr);
    ASSERT_TRUE(QFile::resize(source.url, 0));
    Progress progress;
    feeder->onProgress = progress.callback();
    feeder->setLoops(true);
    feeder->start();
    EXPECT_TRUE(progress.waitFinished(2s));
    EXPECT_EQ(progress.finishedCount(), 1);

    // An empty file ends at its first end even when looping.
    const auto empty = FileFeeder::create(writeSource("empty.cs16", {}, kRate), m_ring);
    ASSERT_NE(empty, nullptr);
    Progress emptyProgress;
    empty->onProgress = emptyProgress.callback();
    empty->setLoops(true);
    empty->start();
    EXPECT_TRUE(emptyProgress.waitFinished(2s));
    EXPECT_EQ(emptyProgress.reports().back().seconds, 0.0);
}

TEST_F(FileFeederTest, StopDuringPauseSendsNoFinalReport) {
    const auto feeder =
        FileFeeder::create(writeSource("stop.cs16", indexedPairs(48'000), kRate), m_ring);
    ASSERT_NE(feeder, nullptr);
    Progress progress;
    feeder->onProgress = progress.callback();
    feeder->setPaused(true);
    feeder->start();
    ASSERT_TRUE(heldFor(*feeder, 1));
    feeder->stop();
    feeder->stop();  // twice is harmless
    EXPECT_EQ(progress.finishedCount(), 0);
}

// A file below the 480 kHz grid is raised to the playback rate; the tone keeps its frequency.
TEST_F(FileFeederTest, ResamplesOffGridRates) {
    const double fileRate = 240'000;
    const double toneHz = 6'000;
    const std::size_t pairs = 48'000;  // 200 ms
    std::vector<float> tone(2 * pairs);
    for (std::size_t k = 0; k < pairs; ++k) {
        tone[2 * k] = float(0.5 * std::cos(2 * M_PI * toneHz * double(k) / fileRate));
        tone[2 * k + 1] = float(0.5 * std::sin(2 * M_PI * toneHz * double(k) / fileRate));
    }
    const auto feeder = FileFeeder::create(
        writeSource("tone.cs16", iqtest::encode(IQFormat::ci16, tone), fileRate), m_ring);
    ASSERT_NE(feeder, nullptr);
    EXPECT_EQ(feeder->outputRate(), 480'000);
    Progress progress;
    feeder->onProgress = progress.callback();
    feeder->start();
    ASSERT_TRUE(progress.waitFinished(2s));
    EXPECT_DOUBLE_EQ(progress.reports().back().seconds, 0.2) << "progress counts file time";

    const std::vector<float> out = drain();
    // Twice the pairs, less the two-pair history the interpolator still holds.
    EXPECT_NEAR(double(out.size() / 2), 2.0 * pairs, 6.0);
    double maxError = 0;
    for (std::size_t n = 8; n < out.size() / 2; ++n) {
        const double t = (double(n) * 0.5 - 2.0) / fileRate;  // two input pairs behind
        maxError = std::max(maxError, std::abs(out[2 * n] - 0.5 * std::cos(2 * M_PI * toneHz * t)));
        maxError =
            std::max(maxError, std::abs(out[2 * n + 1] - 0.5 * std::sin(2 * M_PI * toneHz * t)));
    }
    EXPECT_LT(maxError, 2e-3);
}

// NaN, infinities and values that overflow the interpolator never reach the ring.
TEST_F(FileFeederTest, NonFiniteSamplesBecomeZero) {
    const float inf = std::numeric_limits<float>::infinity();
    const float big = 3e38f;
    std::vector<float> samples;
    for (int k = 0; k < 4096; ++k) {
        const float pattern[] = {std::nanf(""), inf, -inf, 0.25f, big, -big, big, -big};
        samples.push_back(pattern[k % 8]);
    }
    const QByteArray bytes = iqtest::encode(IQFormat::cf32, samples);
    for (double rate : {kRate, 250'000.0}) {
        SCOPED_TRACE(rate);
        const auto feeder =
            FileFeeder::create(writeSource("bad.cf32", bytes, rate, IQFormat::cf32), m_ring);
        ASSERT_NE(feeder, nullptr);
        Progress progress;
        feeder->onProgress = progress.callback();
        feeder->start();
        ASSERT_TRUE(progress.waitFinished(2s));
        const std::vector<float> out = drain();
        ASSERT_FALSE(out.empty());
        for (float x : out) {
            ASSERT_TRUE(std::isfinite(x)) << x;
        }
        if (rate == kRate) {
            EXPECT_EQ(out[0], 0.0f);
            EXPECT_EQ(out[1], 0.0f);
            EXPECT_EQ(out[2], 0.0f);
            EXPECT_EQ(out[3], 0.25f);
        }
    }
}

}  // namespace
