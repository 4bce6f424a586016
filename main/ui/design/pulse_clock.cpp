// SPDX-License-Identifier: MIT
#include "ui/design/pulse_clock.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

// Whether any pixel of the dot would reach the screen: its window is exposed and some of it is
// neither clipped away by its ancestors nor covered by opaque widgets.
bool canBeSeen(const QWidget* dot) {
    const QWindow* handle = dot->window()->windowHandle();
    if (handle != nullptr && !handle->isExposed()) {
        return false;
    }
    return !dot->visibleRegion().isEmpty();
}

}  // namespace

PulseClock::PulseClock(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { frame(kFrameMs); });
}

namespace {
// Owned by the application, so its timer goes before the event loop does.
QPointer<PulseClock> g_clock;
}  // namespace

PulseClock& PulseClock::shared() {
    if (g_clock.isNull()) {
        g_clock = new PulseClock(QCoreApplication::instance());
    }
    return *g_clock;
}

void PulseClock::forget(QWidget* dot) {
    if (!g_clock.isNull()) {
        g_clock->remove(dot);
    }
}

void PulseClock::add(QWidget* dot) {
    if (contains(dot)) {
        return;
    }
    m_dots.push_back(dot);
    watchWindow(dot->window());
    if (!m_timer.isActive()) {
        m_last.start();
        m_timer.start(kFrameMs);
    }
}

void PulseClock::remove(QWidget* dot) {
    m_dots.erase(std::remove(m_dots.begin(), m_dots.end(), dot), m_dots.end());
    if (m_dots.empty()) {
        m_timer.stop();
        for (QObject* window : m_windows) {
            window->removeEventFilter(this);
            disconnect(window, &QObject::destroyed, this, nullptr);
        }
        m_windows.clear();
    }
}

bool PulseClock::contains(const QWidget* dot) const {
    return std::find(m_dots.begin(), m_dots.end(), dot) != m_dots.end();
}

void PulseClock::watchWindow(QWidget* window) {
    if (std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end()) {
        return;
    }
    m_windows.push_back(window);
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, [this](QObject* gone) {
        m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), gone), m_windows.end());
    });
}

bool PulseClock::eventFilter(QObject* watched, QEvent* event) {
    // The window is about to paint what changed. Dots marked dirty now are painted in the same
    // pass, so a frame that is due costs no sync of its own.
    if (event->type() == QEvent::UpdateRequest && !m_dots.empty() && m_last.elapsed() >= kDueMs) {
        frame(kRidingFrameMs);
    }
    return QObject::eventFilter(watched, event);
}

void PulseClock::frame(int nextMs) {
    m_last.start();
    for (QWidget* dot : m_dots) {
        if (canBeSeen(dot)) {
            dot->update();
        }
    }
    if (!m_dots.empty()) {
        m_timer.start(nextMs);
    }
}
