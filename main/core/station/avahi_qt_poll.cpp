// SPDX-License-Identifier: MIT
#include "core/station/avahi_qt_poll.h"

#include <algorithm>

#include <QSocketNotifier>
#include <QTimer>
#include <sys/time.h>

// Adapts Avahi's watch and timeout callbacks to Qt's event loop. The constructor fills a table of
// function pointers; through it Avahi creates, changes and frees watches and timeouts, each a heap
// object that owns its notifiers or timer. Activity on a descriptor or an expired timer runs a
// lambda that calls the stored callback with the stored userdata. Since a callback may free its
// own object, Qt objects are released with deleteLater() while the struct goes at once.
struct AvahiWatch {
    int fd = -1;
    AvahiWatchEvent happened = static_cast<AvahiWatchEvent>(0);
    AvahiWatchCallback callback = nullptr;
    void* userdata = nullptr;
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
};

struct AvahiTimeout {
    QTimer* timer = nullptr;
    AvahiTimeoutCallback callback = nullptr;
    void* userdata = nullptr;
};

namespace {

void fire(AvahiWatch* w, AvahiWatchEvent event) {
    w->happened = event;
    // The callback may free w: nothing of it is used afterwards.
    w->callback(w, w->fd, event, w->userdata);
}

// Makes notifiers on first need, then only switches them on or off, so an update from inside a
// callback never deletes the notifier that is signalling.
void setEvents(AvahiWatch* w, AvahiWatchEvent events) {
    // Error and hang-up have no notifier of their own: they wait on the read one and are reported
    // as AVAHI_WATCH_IN.
    const bool wantRead = events & (AVAHI_WATCH_IN | AVAHI_WATCH_ERR | AVAHI_WATCH_HUP);
    const bool wantWrite = events & AVAHI_WATCH_OUT;
    if (wantRead && !w->read) {
        w->read = new QSocketNotifier(w->fd, QSocketNotifier::Read);
        QObject::connect(w->read, &QSocketNotifier::activated, w->read,
                         [w] { fire(w, AVAHI_WATCH_IN); });
    }
    if (wantWrite && !w->write) {
        w->write = new QSocketNotifier(w->fd, QSocketNotifier::Write);
        QObject::connect(w->write, &QSocketNotifier::activated, w->write,
                         [w] { fire(w, AVAHI_WATCH_OUT); });
    }
    if (w->read) {
        w->read->setEnabled(wantRead);
    }
    if (w->write) {
        w->write->setEnabled(wantWrite);
    }
}

AvahiWatch* watchNew(const AvahiPoll*, int fd, AvahiWatchEvent event, AvahiWatchCallback callback,
                     void* userdata) {
    auto* w = new AvahiWatch;
    w->fd = fd;
    w->callback = callback;
    w->userdata = userdata;
    setEvents(w, event);
    return w;
}

void watchUpdate(AvahiWatch* w, AvahiWatchEvent event) {
    setEvents(w, event);
}

AvahiWatchEvent watchGetEvents(AvahiWatch* w) {
    return w->happened;
}

void watchFree(AvahiWatch* w) {
    for (QSocketNotifier* n : {w->read, w->write}) {
        if (n) {
            n->setEnabled(false);
            // The lambdas hold the raw w, so they must be cut off before it is deleted below.
            n->disconnect();
            n->deleteLater();  // it may be the one whose signal is running now
        }
    }
    delete w;
}

int msUntil(const struct timeval* tv) {
    struct timeval now {};
    gettimeofday(&now, nullptr);
    // For a deadline of 10.2 s at 9.9 s: 1 * 1000 + (-700000) / 1000 = 300 ms.
    const long long ms = (static_cast<long long>(tv->tv_sec) - now.tv_sec) * 1000
                         + (static_cast<long long>(tv->tv_usec) - now.tv_usec) / 1000;
    // A deadline already past gives 0 and fires on the next pass of the event loop; the upper
    // bound keeps the value within int.
    return static_cast<int>(std::clamp<long long>(ms, 0, 24LL * 3600 * 1000));
}

// A null time disarms the timeout but keeps it, so a later update can arm it again.
void timeoutUpdate(AvahiTimeout* t, const struct timeval* tv) {
    if (!tv) {
        t->timer->stop();
        return;
    }
    t->timer->start(msUntil(tv));
}

AvahiTimeout* timeoutNew(const AvahiPoll*, const struct timeval* tv, AvahiTimeoutCallback callback,
                         void* userdata) {
    auto* t = new AvahiTimeout;
    t->timer = new QTimer;
    t->timer->setSingleShot(true);
    t->callback = callback;
    t->userdata = userdata;
    QObject::connect(t->timer, &QTimer::timeout, t->timer, [t] { t->callback(t, t->userdata); });
    timeoutUpdate(t, tv);
    return t;
}

void timeoutFree(AvahiTimeout* t) {
    t->timer->stop();
    t->timer->disconnect();
    t->timer->deleteLater();
    delete t;
}

}  // namespace

AvahiQtPoll::AvahiQtPoll() {
    // Points back at this object, which is one reason it can't be copied.
    m_api.userdata = this;
    m_api.watch_new = watchNew;
    m_api.watch_update = watchUpdate;
    m_api.watch_get_events = watchGetEvents;
    m_api.watch_free = watchFree;
    m_api.timeout_new = timeoutNew;
    m_api.timeout_update = timeoutUpdate;
    m_api.timeout_free = timeoutFree;
}
