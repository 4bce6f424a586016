// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <functional>

#include <QDialog>

#include "ui/shell/screen_rules.h"

class PreferenceStore;
class QLabel;
class QPushButton;
class QStackedWidget;
class RadioEngine;
class SymbolView;

// The three-step guide for a new user: plug in the receiver (a box that follows the engine's
// receiver list live), give the antenna a good spot, and pick a first thing to try (FM radio, a
// scan, aircraft), which starts the radio and opens its screen. Finishing or skipping stores
// "firstRunGuideDone", after which the guide no longer opens by itself at launch.
class FirstRunGuide : public QDialog {
    Q_OBJECT

public:
    using OpenScreen = std::function<void(const Screen&)>;
    static constexpr int kWidth = 560;
    static constexpr int kSteps = 3;

    FirstRunGuide(RadioEngine& radio, OpenScreen open, int step = 0,
                  PreferenceStore* store = nullptr, QWidget* parent = nullptr);

    int step() const { return m_step; }
    void setStep(int step);

    QPushButton* backButton() const { return m_back; }
    QPushButton* skipButton() const { return m_skip; }
    QPushButton* nextButton() const { return m_next; }
    QLabel* receiverTitle() const { return m_receiverTitle; }
    // The three choices of the last step: FM radio, scan, aircraft.
    const std::array<QWidget*, 3>& choices() const { return m_choices; }
    // How many capsules of the progress bar are filled.
    int filledCapsules() const;

private:
    void fitHeight();
    QWidget* plugInStep();
    QWidget* antennaStep();
    QWidget* pickStep();
    void refreshReceiver();
    void choose(int index);
    void openScreen(const Screen& screen);
    void finish();
    PreferenceStore& store() const;

    RadioEngine& m_radio;
    OpenScreen m_open;
    PreferenceStore* m_store;
    int m_step = 0;
    QWidget* m_progress = nullptr;
    QStackedWidget* m_pages = nullptr;
    SymbolView* m_receiverSymbol = nullptr;
    QLabel* m_receiverTitle = nullptr;
    QLabel* m_receiverText = nullptr;
    QWidget* m_spinner = nullptr;
    std::array<QWidget*, 3> m_choices{};
    QPushButton* m_back = nullptr;
    QPushButton* m_skip = nullptr;
    QPushButton* m_next = nullptr;
};
