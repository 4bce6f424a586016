// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class RadioEngine;
class SymbolView;
class ThemedLabel;

// One line with a symbol: listening or not, the tuner's gap, and the channel's signal in three
// levels with hysteresis so the words do not flicker near a threshold.
class ReceptionStatus : public QWidget {
    Q_OBJECT

public:
    explicit ReceptionStatus(RadioEngine& radio, QWidget* parent = nullptr);
    // A new SNR reading: moves the level by at most one step, then redraws.
    void setSnr(float snr);
    int level() const { return m_level; }
    QString text() const;

private:
    void refresh();

    RadioEngine& m_radio;
    int m_level = 0;
    float m_snr = 0;
    SymbolView* m_symbol;
    ThemedLabel* m_label;
};
