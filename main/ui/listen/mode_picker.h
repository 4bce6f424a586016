// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class ChoiceRow;
class QCheckBox;
class QLabel;
class QSlider;
class RadioEngine;

// How to decode the signal: the four choices (the two sidebands are one, picked by frequency),
// the bandwidth slider over the mode's range and the narrow receiver filter. 340 pt wide.
class ModePicker : public QWidget {
    Q_OBJECT

public:
    explicit ModePicker(RadioEngine& radio, QWidget* parent = nullptr);
    // The row of the mode in use.
    ChoiceRow* currentChoice() const;

private:
    void refresh();

    RadioEngine& m_radio;
    std::vector<ChoiceRow*> m_rows;
    QSlider* m_bandwidth;
    QLabel* m_bandwidthText;
    QCheckBox* m_narrow;
    QLabel* m_narrowText;
    bool m_updating = false;
};
