// SPDX-License-Identifier: MIT
// The transcription queue with a scripted recogniser: the real worker thread, clean-up and
// temporary files, the real library. Runs under ThreadSanitizer too.
#include "core/library/transcriber.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include <QDir>
#include <gtest/gtest.h>
#include <time.h>

#include "clip_test_files.h"
#include "core/library/library.h"
#include "core/library/voice_cleaner.h"
#include "core/platform/app_paths.h"
#include "scoped_env.h"

namespace {

// Started through CTest or by hand, the tests write only into a home of their own: never into
// the user's Music, Downloads, Trash or settings.
const testsupport::ScopedHome kHome;

using namespace cliptest;
using State = Recording::TranscriptState;

// What the scripted recogniser does; shared with the test, read on the worker.
struct Script {
    std::mutex mutex;
    bool loads = true;
    QString text = QStringLiteral("  roger wilco  ");
    bool failFeed = false;
    // Each feed waits this long, as on a machine too busy to run the recogniser, then works this
    // long on the processor.
    std::chrono::milliseconds perFeed{0};
    std::chrono::milliseconds workPerFeed{0};
    int loadsDone = 0;
    std::vector<QString> order;  // the temporary files, in the order fed

    template <typename T>
    T get(T Script::*field) {
        std::lock_guard lock(mutex);
        return this->*field;
    }
};

class FakeRecognizer : public SpeechRecognizer {
public:
    explicit FakeRecognizer(std::shared_ptr<Script> script) : m_script(std::move(script)) {}
    bool load() override {
        std::lock_guard lock(m_script->mutex);
        ++m_script->loadsDone;
        return m_script->loads;
    }
    bool begin() override { return true; }
    bool feed(std::span<const std::int16_t> samples) override {
        std::this_thread::sleep_for(m_script->get(&Script::perFeed));
        work(m_script->get(&Script::workPerFeed));
        m_fed += samples.size();
        return !m_script->get(&Script::failFeed);
    }
    std::optional<QString> finish() override {
        std::lock_guard lock(m_script->mutex);
        m_script->order.push_back(QString::number(m_fed));
        m_fed = 0;
        return m_script->text;
    }

private:
    // Keeps the processor busy for `span` of this thread's own time.
    static void work(std::chrono::milliseconds span) {
        const auto used = [] {
            timespec now{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
            return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
        };
        const auto until = used() + span;
        volatile std::uint64_t sum = 0;
        while (used() < until) {
            for (int i = 0; i < 10'000; ++i) {
                sum = sum + static_cast<std::uint64_t>(i);
            }
        }
    }

    std::shared_ptr<Script> m_script;
    std::size_t m_fed = 0;
};

class TranscriberTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        m_library =
            std::make_unique<Library>(QString::fromStdString(m_dir.file("library.json")), false);
    }

    std::unique_ptr<Transcriber> make(double limitExtraSeconds = 30.0) {
        Transcriber::Options options;
        options.makeRecognizer = [script = m_script] {
            return std::make_unique<FakeRecognizer>(script);
        };
        options.temporaryFolder = temporaryFolder();
        options.limitExtraSeconds = limitExtraSeconds;
        auto t = std::make_unique<Transcriber>(options);
        t->setLibrary(m_library.get());
        return t;
    }

    QString temporaryFolder() const { return QString::fromStdString(m_dir.path()); }

    // An audio clip of `samples` 48 kHz samples, listed in the library.
    Recording clip(const QString& name, std::size_t samples = 48'000) {
        writeClip(AppPaths::recordings() + QLatin1Char('/') + name, tone(samples, 500.0));
        Recording r;
        r.kind = Recording::Kind::audio;
        r.fileName = name;
        r.duration = static_cast<double>(samples) / 48'000.0;
        r.sampleRate = 48'000;
        m_library->add(r);
        return r;
    }

    const Recording* entry(const QUuid& id) const {
        for (const Recording& r : m_library->items()) {
            if (r.id == id) {
                return &r;
            }
        }
        return nullptr;
    }

    bool settled(const Transcriber& t) const { return t.busy().isEmpty(); }

    QStringList leftovers() const {
        return QDir(temporaryFolder())
            .entryList({QStringLiteral("sondrelix-*.wav")}, QDir::Files | QDir::Hidden);
    }

    testsupport::TempDir m_dir;
    std::shared_ptr<Script> m_script = std::make_shared<Script>();
    std::unique_ptr<Library> m_library;
};

TEST_F(TranscriberTest, BandAndDuplicateRequestsAreIgnored) {
    auto t = make();
    Recording band = clip(QStringLiteral("band.wav"));
    band.kind = Recording::Kind::band;
    t->enqueue(band);
    EXPECT_TRUE(t->busy().isEmpty());

    m_script->perFeed = std::chrono::milliseconds(20);
    const Recording a = clip(QStringLiteral("a.wav"));
    int busy = 0;
    QObject::connect(t.get(), &Transcriber::busyChanged, [&] { ++busy; });
    t->enqueue(a);
    t->enqueue(a);
    EXPECT_EQ(busy, 1);
    EXPECT_TRUE(t->isBusy(a.id));
    ASSERT_TRUE(waitUntil([&] { return settled(*t); }));
    EXPECT_EQ(m_script->get(&Script::order).size(), 1u);
    EXPECT_EQ(entry(a.id)->transcriptState, State::done);
    EXPECT_EQ(entry(a.id)->transcript, QStringLiteral("roger wilco"));
}

TEST_F(TranscriberTest, NoModelMakesEveryQueuedClipUnavailable) {
    m_script->loads = false;
    auto t = make();
    const Recording a = clip(QStringLiteral("a.wav"));
    Recording b = clip(QStringLiteral("b.wav"));
    b.transcript = QStringLiteral("an earlier transcript");
    m_library->update(b);
    t->enqueue(a);
    t->enqueue(b);
    ASSERT_TRUE(waitUntil([&] { return settled(*t); }));
    EXPECT_EQ(t->availability(), Transcriber::Availability::unsupported);
    for (const QUuid& id : {a.id, b.id}) {
        EXPECT_EQ(entry(id)->transcriptState, State::unavailable);
        EXPECT_EQ(entry(id)->transcript, std::nullopt);
    }
    // Later requests end at once, without another load.
    const Recording c = clip(QStringLiteral("c.wav"));
    t->enqueue(c);
    EXPECT_TRUE(settled(*t));
    EXPECT_EQ(entry(c.id)->transcriptState, State::unavailable);
    EXPECT_EQ(m_script->get(&Script::loadsDone), 1);
}

TEST_F(TranscriberTest, TwoClipsRunInOrderAndNotesEditedMeanwhileSurvive) {
    m_script->perFeed = std::chrono::milliseconds(30);
    auto t = make();
    const Recording first = clip(QStringLiteral("first.wav"), 48'000);    // 4 feeds
    const Recording second = clip(QStringLiteral("second.wav"), 96'000);  // 6 feeds
    t->enqueue(first);
    t->enqueue(second);
    // While the first runs, the user writes a note on the second.
    Recording edited = *entry(second.id);
    edited.notes = QStringLiteral("tower, twice");
    edited.starred = true;
    m_library->update(edited);
    ASSERT_TRUE(waitUntil([&] { return settled(*t); }));
    const auto order = m_script->get(&Script::order);
    ASSERT_EQ(order.size(), 2u);
    // Each clip at 16 kHz behind the recogniser's second of lead-in.
    EXPECT_EQ(order[0], QString::number(VoiceCleaner::kLeadInSamples + 16'000));
    EXPECT_EQ(order[1], QString::number(VoiceCleaner::kLeadInSamples + 32'000));
    EXPECT_EQ(entry(second.id)->notes, QStringLiteral("tower, twice"));
    EXPECT_TRUE(entry(second.id)->starred);
    EXPECT_EQ(entry(second.id)->transcriptState, State::done);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(TranscriberTest, DeletedWhileRunningStopsTheJob) {
    m_script->perFeed = std::chrono::milliseconds(50);
    auto t = make();
    const Recording longClip = clip(QStringLiteral("long.wav"), 48'000 * 60);  // 122 feeds
    const Recording after = clip(QStringLiteral("after.wav"));
    t->enqueue(longClip);
    t->enqueue(after);
    ASSERT_TRUE(waitUntil([&] { return !leftovers().isEmpty(); }));  // recognition under way
    m_library->remove(*entry(longClip.id));
    // Far sooner than the minute the whole clip would take.
    ASSERT_TRUE(waitUntil([&] { return settled(*t); }, 20.0));
    EXPECT_EQ(entry(longClip.id), nullptr);
    EXPECT_EQ(entry(after.id)->transcriptState, State::done);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(TranscriberTest, RecogniserErrorIsNoSpeechAndEmptyTextToo) {
    auto t = make();
    Recording a = clip(QStringLiteral("a.wav"));
    a.transcript = QStringLiteral("an earlier transcript");
    m_library->update(a);
    m_script->failFeed = true;
    t->enqueue(a);
    ASSERT_TRUE(waitUntil([&] { return settled(*t); }));
    EXPECT_EQ(entry(a.id)->transcriptState, State::noSpeech);
    EXPECT_EQ(entry(a.id)->transcript, std::nullopt) << "a new attempt clears the old text";

    {
        std::lock_guard lock(m_script->mutex);
        m_script->failFeed = false;
        m_script->text = QStringLiteral(" \n ");
    }
    const Recording b = clip(QStringLiteral("b.wav"));
    t->enqueue(b);
    ASSERT_TRUE(waitUntil([&] { return settled(*t); }));
    EXPECT_EQ(entry(b.id)->transcriptState, State::noSpeech);
}

TEST_F(TranscriberTest, UnreadableClipFailsAndTheTimeLimitFailsToo) {
    auto t = make(0.5);  // limit: 3 x length + 0.5 s
    const Recording gone = clip(QStringLiteral("gone.wav"));
    QFile::remove(gone.url());
    t->enqueue(gone);
    ASSERT_TRUE(waitUntil([&] { return settled(*t); }));
    EXPECT_EQ(entry(gone.id)->transcriptState, State::failed);

    // A 0.1 s clip allows 0.8 s of work; a recogniser that works 2 s per feed overruns it.
    {
        std::lock_guard lock(m_script->mutex);
        m_script->workPerFeed = std::chrono::milliseconds(2'000);
    }
    const Recording slow = clip(QStringLiteral("slow.wav"), 4'800);
    t->enqueue(slow);
    ASSERT_TRUE(waitUntil([&] { return settled(*t); }));
    EXPECT_EQ(entry(slow.id)->transcriptState, State::failed);
    EXPECT_TRUE(leftovers().isEmpty());
}

// The limit is on the recogniser's work, not on the wall clock: a machine too busy to run it
// makes a clip slow, and the clip is still transcribed. Such clips once failed on a loaded
// machine, though the recogniser had done little.
TEST_F(TranscriberTest, ABusyMachineSlowsAClipButDoesNotFailIt) {
    auto t = make(0.5);  // a 0.1 s clip allows 0.8 s of work
    m_script->perFeed = std::chrono::milliseconds(2'000);
    const Recording slow = clip(QStringLiteral("waited.wav"), 4'800);
    t->enqueue(slow);
    ASSERT_TRUE(waitUntil([&] { return settled(*t); }));
    EXPECT_EQ(entry(slow.id)->transcriptState, State::done);
    EXPECT_EQ(entry(slow.id)->transcript, QStringLiteral("roger wilco"));
}

TEST_F(TranscriberTest, QuittingDoesNotWaitForARecognition) {
    m_script->perFeed = std::chrono::milliseconds(50);
    auto t = make();
    const Recording longClip = clip(QStringLiteral("long.wav"), 48'000 * 60);
    t->enqueue(longClip);
    ASSERT_TRUE(waitUntil([&] { return !leftovers().isEmpty(); }));
    t.reset();  // returns after the current half second
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_EQ(entry(longClip.id)->transcriptState, std::nullopt);
}

}  // namespace
