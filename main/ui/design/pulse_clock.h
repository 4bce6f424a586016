// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

// The one frame clock of the pulsing indicators (LiveDot, RecordingDot). Every dot that is shown
// repaints on the same tick, so a single backing-store sync carries them all instead of one per
// dot timer. When the window repaints anyway (the live spectrum does 25 times a second), the dots
// due for a frame join that repaint, and the clock's own timer stays quiet; it drives the frames
// only while nothing else repaints. A dot that is shown but cannot be seen (scrolled away,
// covered by an opaque widget, in a window that is not exposed) is not repainted.
class PulseClock : public QObject {
    Q_OBJECT

public:
    // Frames driven by the clock's own timer: 30 a second, smooth for a halo that grows 9 pt in
    // 1.4 s (at most half a point a frame) and for the recording dot's 0.8 s fade.
    static constexpr int kFrameMs = 33;
    // While the window repaints on its own, the timer waits this long after the last frame, so
    // 25 repaints a second carry the dots and the timer never fires between them.
    static constexpr int kRidingFrameMs = 60;
    // A repaint this long after the last frame carries the dots' next frame.
    static constexpr int kDueMs = 25;

    // The clock of this application, made on first use.
    static PulseClock& shared();

    // A dot joins while it is shown and leaves when it is hidden or destroyed.
    void add(QWidget* dot);
    void remove(QWidget* dot);
    // remove() on the application's clock, if there is one (for a dot's destructor).
    static void forget(QWidget* dot);
    bool contains(const QWidget* dot) const;
    bool running() const { return m_timer.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PulseClock(QObject* parent);
    // Repaints every dot that can be seen and starts the wait for the next frame.
    void frame(int nextMs);
    void watchWindow(QWidget* window);

    QTimer m_timer;
    QElapsedTimer m_last;
    std::vector<QWidget*> m_dots;
    std::vector<QObject*> m_windows;  // top-level widgets whose repaints the dots may join
};
