// SPDX-License-Identifier: MIT
#include "core/library/transcriber.h"

#include <algorithm>
#include <array>

#include <QDir>
#include <QFile>
#include <pthread.h>
#include <time.h>

#include "core/library/clip_reader.h"
#include "core/library/library.h"
#include "core/library/main_thread_mailbox.h"
#include "core/library/pcm16.h"
#include "core/library/pocketsphinx_recognizer.h"
#include "core/library/voice_cleaner.h"

namespace {

using State = Recording::TranscriptState;

constexpr std::size_t kChunk = 8'000;  // half a second at 16 kHz

// Removes the temporary file on every way out.
class TemporaryFile {
public:
    // Only keeps the path and creates nothing. The object can therefore be made before the file is
    // written, and a write that fails halfway is cleaned up too.
    explicit TemporaryFile(QString path) : m_path(std::move(path)) {}
    ~TemporaryFile() { QFile::remove(m_path); }
    // A copy would remove the file as soon as the first of the two went out of scope.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

// The processor time this thread has used. A recognition's limit is on its own work: a machine
// too busy to give the thread its share makes a clip slower, not a runaway.
double threadCpuSeconds() {
    timespec now{};
    // This clock counts the calling thread alone, so a deadline and the checks against it must be
    // taken on the same thread, here the worker.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

Transcriber::Transcriber(QObject* parent) : Transcriber(Options{}, parent) {}

Transcriber::Transcriber(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_mailbox(MainThreadMailbox::create()) {
    if (!m_options.makeRecognizer) {
        m_options.makeRecognizer = [] { return std::make_unique<PocketSphinxRecognizer>(); };
    }
    if (m_options.temporaryFolder.isEmpty()) {
        m_options.temporaryFolder = QDir::tempPath();
    }
    // Started last: run() reads m_options without a lock, so the defaults above must already be in
    // place.
    m_thread = std::thread([this] { run(); });
}

Transcriber::~Transcriber() {
    // The tasks the worker posts capture `this`, so the mailbox is closed before the object starts
    // to go.
    m_mailbox->close();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_commands.clear();
    }
    // A second flag beside m_stopping: that one is read under the lock by the waiting loop, this
    // one is polled without it between two chunks of a recognition. The join below waits for
    // whatever step is still under way.
    m_stop.store(true);
    m_wake.notify_one();
    m_thread.join();
}

void Transcriber::setLibrary(Library* library) {
    // Without this the former library would go on cancelling jobs whose clips it does not list.
    disconnect(m_libraryConnection);
    m_library = library;
    watchLibrary();
}

void Transcriber::watchLibrary() {
    if (!m_library) {
        return;
    }
    // A clip deleted while it is being transcribed stops its job.
    m_libraryConnection = connect(m_library, &Library::itemsChanged, this, [this] {
        if (m_current && !listed(m_current->id)) {
            // m_current and the worker's Job share this flag, so the worker sees it before its
            // next chunk.
            m_current->cancel->store(true);
        }
    });
}

bool Transcriber::listed(const QUuid& id) const {
    // With no library nothing counts as listed, which is why next() tests m_library first:
    // otherwise it would drop each clip as deleted.
    if (!m_library) {
        return false;
    }
    const auto& items = m_library->items();
    return std::any_of(items.begin(), items.end(), [&](const Recording& r) { return r.id == id; });
}

void Transcriber::enqueue(const Recording& recording) {
    // An id stays in m_busy from here until its job has ended, so asking again for a waiting or
    // running clip does nothing.
    if (recording.kind != Recording::Kind::audio || m_busy.contains(recording.id)) {
        return;
    }
    m_busy.insert(recording.id);
    m_queue.push_back(recording);
    Q_EMIT busyChanged();
    if (m_availability == Availability::unknown) {
        // Each clip queued during the load adds a completion of its own. With three clips, the
        // first next() starts one and the other two return because m_running is set.
        prepare([this] { next(); });
    } else {
        next();
    }
}

void Transcriber::prepare(std::function<void()> completion) {
    if (m_availability != Availability::unknown) {
        // The answer is known, so the completion runs at once, inside this call.
        if (completion) {
            completion();
        }
        return;
    }
    if (completion) {
        m_prepared.push_back(std::move(completion));
    }
    if (m_preparing) {
        return;  // one load at a time; its answer runs every completion
    }
    m_preparing = true;
    {
        std::lock_guard lock(m_mutex);
        m_commands.push_back(Command{true, {}});
    }
    m_wake.notify_one();
}

void Transcriber::next() {
    // One clip at a time: m_running is cleared only in finish(), which calls next() again to keep
    // the queue moving.
    if (m_running || m_queue.empty()) {
        return;
    }
    if (m_availability != Availability::ready) {
        // No recogniser: every clip waiting ends at once. (There is no permission to refuse on
        // this system, so `denied` only comes from an availability that says so.)
        const State state =
            m_availability == Availability::denied ? State::denied : State::unavailable;
        std::deque<Recording> waiting;
        // Taken out of m_queue first, so an enqueue() made while store() updates the library
        // cannot change the container this loop walks.
        waiting.swap(m_queue);
        for (const Recording& r : waiting) {
            m_busy.remove(r.id);
            store(r.id, std::nullopt, state);
        }
        Q_EMIT busyChanged();
        return;
    }
    Recording recording = std::move(m_queue.front());
    m_queue.pop_front();
    if (m_library && !listed(recording.id)) {
        m_busy.remove(recording.id);  // deleted while it waited
        Q_EMIT busyChanged();
        next();
        return;
    }
    m_running = true;
    Job job{recording.id, recording.url(), std::make_shared<std::atomic<bool>>(false)};
    // Copied before the job is moved into the command; both copies point to the same cancel flag.
    m_current = job;
    {
        std::lock_guard lock(m_mutex);
        m_commands.push_back(Command{false, std::move(job)});
    }
    m_wake.notify_one();
}

void Transcriber::finish(const QUuid& id, const Outcome& outcome) {
    // The bookkeeping is cleared before the store and the signal, so a slot that enqueues this
    // same clip again is not turned away as busy.
    m_running = false;
    m_current.reset();
    m_busy.remove(id);
    if (!outcome.dropped) {
        store(id, outcome.text, outcome.state);
    }
    Q_EMIT busyChanged();
    next();
}

void Transcriber::store(const QUuid& id, std::optional<QString> text, State state) {
    if (!m_library) {
        return;
    }
    const auto& items = m_library->items();
    const auto it =
        std::find_if(items.begin(), items.end(), [&](const Recording& r) { return r.id == id; });
    if (it == items.end()) {
        return;  // deleted meanwhile
    }
    // The library's current copy: notes or a star changed meanwhile survive.
    Recording entry = *it;
    // Written even when there is no text, so a run that fails clears the transcript of an earlier
    // one.
    entry.transcript = std::move(text);
    entry.transcriptState = state;
    m_library->update(entry);
}

// ---- worker thread ----

void Transcriber::run() {
    pthread_setname_np(pthread_self(), "Speech");
    for (;;) {
        Command command;
        {
            std::unique_lock lock(m_mutex);
            // The predicate also covers a command queued before the wait began, whose notification
            // nobody heard. Stopping wins over commands still queued.
            m_wake.wait(lock, [this] { return m_stopping || !m_commands.empty(); });
            if (m_stopping) {
                break;
            }
            command = std::move(m_commands.front());
            m_commands.pop_front();
        }
        if (command.load) {
            if (!m_recognizer) {
                m_recognizer = m_options.makeRecognizer();
                if (m_recognizer && !m_recognizer->load()) {
                    // A null recogniser is the mark of a failed load, both for the answer below
                    // and for transcribe().
                    m_recognizer.reset();
                }
            }
            const bool ready = m_recognizer != nullptr;
            m_mailbox->post([this, ready] {
                m_preparing = false;
                // Set before the completions run, because next() decides by it whether to start a
                // clip or end them all.
                m_availability = ready ? Availability::ready : Availability::unsupported;
                Q_EMIT availabilityChanged();
                std::vector<std::function<void()>> completions;
                completions.swap(m_prepared);
                for (auto& completion : completions) {
                    completion();
                }
            });
            continue;
        }
        const Outcome outcome = transcribe(command.job);
        // Posted for cancelled jobs as well: without finish() m_running would stay set and the
        // queue would stand still.
        m_mailbox->post([this, id = command.job.id, outcome] { finish(id, outcome); });
    }
    // Destroyed on the thread that made and used it.
    m_recognizer.reset();
}

Transcriber::Outcome Transcriber::transcribe(const Job& job) {
    const auto audio = VoiceCleaner::read(job.path);
    // Written as a negated comparison so that a NaN rate fails too; the division below needs a
    // positive one.
    if (!audio || !(audio->rate > 0)) {
        return {std::nullopt, State::failed, false};
    }
    // Length of the original recording, for the time limit: 480,000 samples at 48,000 Hz give 10
    // s.
    const double seconds = static_cast<double>(audio->samples.size()) / audio->rate;
    std::vector<float> cleaned = VoiceCleaner::cleanForRecognizer(audio->samples, audio->rate);
    if (cleaned.empty() && !audio->samples.empty()) {
        return {std::nullopt, State::failed, false};  // a rate below 16 kHz
    }
    TemporaryFile temporary(QDir(m_options.temporaryFolder)
                                .filePath(QStringLiteral("sondrelix-")
                                          + canonicalUuidText(QUuid::createUuid())
                                          + QStringLiteral(".wav")));
    if (!VoiceCleaner::write(cleaned, VoiceCleaner::kRate, temporary.path())) {
        return {std::nullopt, State::failed, false};
    }
    cleaned = {};
    if (!m_recognizer) {
        return {std::nullopt, State::unavailable, false};
    }
    return recognise(temporary.path(), seconds, *job.cancel);
}

Transcriber::Outcome Transcriber::recognise(const QString& path, double seconds,
                                            const std::atomic<bool>& cancel) {
    // One allowance for both passes, counted from here, so the cleaning before it is not charged.
    // With a factor of 2 and 30 s extra, a 60 s clip would get 150 s of processor time.
    const double deadline =
        threadCpuSeconds() + m_options.limitFactor * seconds + m_options.limitExtraSeconds;
    const auto overrun = [deadline] { return threadCpuSeconds() > deadline; };
    auto reader = ClipReader::open(path);
    if (!reader) {
        return {std::nullopt, State::failed, false};
    }
    if (!m_recognizer->begin()) {
        return {std::nullopt, State::noSpeech, false};
    }
    std::array<float, kChunk> samples;
    std::array<std::int16_t, kChunk> pcm;
    // One pass over the clip, half a second at a time, into `take` (study or feed); stops for a
    // cancel, the time limit or the recogniser's error, and says which.
    const auto pass = [&](bool (SpeechRecognizer::*take)(
                          std::span<const std::int16_t>)) -> std::optional<Outcome> {
        for (std::uint64_t at = 0; at < reader->frames();) {
            if (cancel.load() || m_stop.load()) {
                // The last field marks the outcome as dropped: finish() then stores nothing. The
                // time limit below is stored as a failure.
                return Outcome{std::nullopt, State::failed, true};
            }
            if (overrun()) {
                return Outcome{std::nullopt, State::failed, false};
            }
            const std::size_t got = reader->read(at, kChunk, samples.data());
            // Without this a read that gives nothing would leave `at` in place and loop for ever.
            if (got == 0) {
                break;
            }
            toPcm16(samples.data(), got, pcm.data());
            // A call through a member pointer is still virtual, so a recogniser without its own
            // study() gets the base's, which accepts everything.
            if (!(m_recognizer.get()->*take)({pcm.data(), got})) {
                return Outcome{std::nullopt, State::noSpeech, false};
            }
            // Advances by what was read: 20,000 frames go through as 8,000, 8,000 and 4,000.
            at += got;
        }
        return std::nullopt;
    };
    // The recogniser hears the whole clip once before it decodes it, to set itself to this
    // recording alone.
    for (const auto take : {&SpeechRecognizer::study, &SpeechRecognizer::feed}) {
        if (const std::optional<Outcome> stopped = pass(take)) {
            // Closes the utterance that begin() opened; its hypothesis is discarded.
            m_recognizer->finish();
            return *stopped;
        }
    }
    // The passes test the limit before each chunk, so time overrun in the very last one shows only
    // here.
    if (overrun()) {
        m_recognizer->finish();
        return {std::nullopt, State::failed, false};
    }
    const std::optional<QString> hypothesis = m_recognizer->finish();
    if (!hypothesis) {
        return {std::nullopt, State::noSpeech, false};
    }
    const QString text = hypothesis->trimmed();
    if (text.isEmpty()) {
        return {std::nullopt, State::noSpeech, false};
    }
    return {text, State::done, false};
}
