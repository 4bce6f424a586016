// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class ChoiceRow;
class QCheckBox;
class RadioEngine;

// What to record: one clip per transmission or everything, speech to text, and the whole band.
class RecordOptions : public QWidget {
    Q_OBJECT

public:
    explicit RecordOptions(RadioEngine& radio, QWidget* parent = nullptr);
    ChoiceRow* bandButton() const { return m_band; }
    const std::vector<ChoiceRow*>& modeButtons() const { return m_modes; }
    // The row of the record mode in use.
    ChoiceRow* currentChoice() const;

Q_SIGNALS:
    // A choice was made (a mode, or the band recording started or stopped): the panel's work
    // is done.
    void chosen();

private:
    void refresh();

    RadioEngine& m_radio;
    std::vector<ChoiceRow*> m_modes;
    QCheckBox* m_transcribe;
    ChoiceRow* m_band;
    bool m_updating = false;
};
