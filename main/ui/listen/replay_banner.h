// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QWidget>

class ElidedLabel;
class QSlider;
class QToolButton;
class RadioEngine;
class RoundIconButton;
class ThemedLabel;

// The strip over the hero while a band recording is replayed: title, pause, position slider,
// loop and stop. Dragging the slider only moves the thumb and the position text; the engine is
// asked to seek once, when the thumb is released. A click on the groove or a key seeks at once.
class ReplayBanner : public QWidget {
    Q_OBJECT

public:
    explicit ReplayBanner(RadioEngine& radio, QWidget* parent = nullptr);
    QSlider* slider() const { return m_slider; }
    ThemedLabel* positionLabel() const { return m_position; }
    std::optional<double> scrubbing() const { return m_scrubbing; }
    // Slider units per second.
    static constexpr int kScale = 10;

Q_SIGNALS:
    // The banner asked the engine to seek (once per release, click or key).
    void seekRequested(double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void refreshPosition();
    void seek(double seconds);

    RadioEngine& m_radio;
    ElidedLabel* m_title;
    RoundIconButton* m_pause;
    ThemedLabel* m_position;
    QSlider* m_slider;
    ThemedLabel* m_length;
    QToolButton* m_loop;
    std::optional<double> m_scrubbing;
    bool m_updating = false;
};
