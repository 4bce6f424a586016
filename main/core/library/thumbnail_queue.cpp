// SPDX-License-Identifier: MIT
#include "core/library/thumbnail_queue.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <thread>

#include <pthread.h>

#include "core/library/main_thread_mailbox.h"
#include "core/library/thumbnailer.h"

namespace {

// A thumbnail takes about 25 ms of one core; more threads than this only compete with the
// radio for the processor.
int maxThreads() {
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
}

}  // namespace

ThumbnailQueue& ThumbnailQueue::shared() {
    // Never destroyed: its threads are detached (one may hang on a dead mount) and must not
    // outlive their lock at exit.
    static ThumbnailQueue* queue = new ThumbnailQueue();
    return *queue;
}

void ThumbnailQueue::enqueue(Recording recording, std::shared_ptr<MainThreadMailbox> mailbox,
                             std::function<void()> done) {
    bool spawn = false;
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back({std::move(recording), std::move(mailbox), std::move(done)});
        if (m_idle == 0 && m_threads < maxThreads()) {
            ++m_threads;
            spawn = true;
        }
    }
    if (spawn) {
        std::thread([this] { run(); }).detach();
    } else {
        m_wake.notify_one();
    }
}

bool ThumbnailQueue::owns(const MainThreadMailbox* mailbox) const {
    return std::find(m_running.begin(), m_running.end(), mailbox) != m_running.end()
           || std::any_of(m_jobs.begin(), m_jobs.end(),
                          [&](const Job& job) { return job.mailbox.get() == mailbox; });
}

void ThumbnailQueue::waitFor(const MainThreadMailbox* mailbox, std::chrono::milliseconds limit) {
    std::unique_lock lock(m_mutex);
    m_ended.wait_for(lock, limit, [&] { return !owns(mailbox); });
}

void ThumbnailQueue::run() {
    pthread_setname_np(pthread_self(), "Thumbnails");
    for (;;) {
        std::optional<Job> job;
        {
            std::unique_lock lock(m_mutex);
            ++m_idle;
            m_wake.wait(lock, [this] { return !m_jobs.empty(); });
            --m_idle;
            job.emplace(std::move(m_jobs.front()));
            m_jobs.pop_front();
            m_running.push_back(job->mailbox.get());
        }
        try {
            Thumbnailer::render(job->recording);
        } catch (const std::exception&) {
            // Out of memory for the transform: the entry stays without a picture.
        }
        job->mailbox->post(std::move(job->done));
        {
            std::lock_guard lock(m_mutex);
            m_running.erase(std::find(m_running.begin(), m_running.end(), job->mailbox.get()));
        }
        m_ended.notify_all();
    }
}
