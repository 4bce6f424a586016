// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QWidget>

// The pulsing red dot of a running recording: 8 x 8, fading between 0.35 and full opacity, 0.8 s
// each way, for as long as it is on screen, on the frames of the shared PulseClock. Each new dot
// starts at 0.35.
class RecordingDot : public QWidget {
    Q_OBJECT

public:
    explicit RecordingDot(QWidget* parent = nullptr);
    ~RecordingDot() override;

    // Opacity drawn now.
    double opacity() const;
    // Freezes the dot at full opacity (deterministic screenshots).
    static void setAnimationsEnabled(bool enabled);
    // Whether the pulsing indicators animate (RecordingDot, LiveDot).
    static bool animationsEnabled();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QElapsedTimer m_clock;
};
