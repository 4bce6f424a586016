// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include <QWidget>

class QButtonGroup;
class QLabel;
class QPushButton;
class QSlider;
class RadioEngine;

// The sound panel: presets, noise reduction, low cut and three tone controls in whole decibels,
// and a reset. Every change replaces the engine's whole sound settings; nothing is kept here.
class SoundPanel : public QWidget {
    Q_OBJECT

public:
    explicit SoundPanel(RadioEngine& radio, QWidget* parent = nullptr);
    QLabel* noiseWordLabel() const { return m_noiseWord; }
    QPushButton* resetButton() const { return m_reset; }
    QLabel* toneLabel(int index) const { return m_toneText[static_cast<size_t>(index)]; }
    QSlider* toneSlider(int index) const { return m_tone[static_cast<size_t>(index)]; }
    QButtonGroup* lowCutGroup() const { return m_lowCut; }

private:
    void refresh();

    RadioEngine& m_radio;
    QSlider* m_noise;
    QLabel* m_noiseWord;
    QButtonGroup* m_lowCut;
    std::array<QSlider*, 3> m_tone{};
    std::array<QLabel*, 3> m_toneText{};
    QPushButton* m_reset;
    bool m_updating = false;
};
