// SPDX-License-Identifier: MIT
#include "library/thumbnail_queue.h"

#include <exception>
#include <optional>

#include <QThreadPool>

#include "library/main_thread_mailbox.h"
#include "library/thumbnailer.h"

ThumbnailQueue& ThumbnailQueue::shared() {
    static ThumbnailQueue queue;
    return queue;
}

void ThumbnailQueue::enqueue(Recording recording, std::shared_ptr<MainThreadMailbox> mailbox,
                             std::function<void()> done) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back({std::move(recording), std::move(mailbox), std::move(done)});
    }
    // The pool's task carries nothing: the job travels under this queue's lock.
    QThreadPool::globalInstance()->start([] { shared().runOne(); });
}

void ThumbnailQueue::runOne() {
    std::optional<Job> job;
    {
        std::lock_guard lock(m_mutex);
        if (m_jobs.empty()) {
            return;
        }
        job.emplace(std::move(m_jobs.front()));
        m_jobs.pop_front();
    }
    try {
        Thumbnailer::render(job->recording);
    } catch (const std::exception&) {
        // Out of memory for the transform: the entry stays without a picture.
    }
    job->mailbox->post(std::move(job->done));
}
