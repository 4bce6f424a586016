// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/station/remote_listener.h"

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class BusySpinner;
class DockSlider;
class PillButton;
class RecordingDot;
class RemoteFrequency;
class RemoteScope;
class SignalMeter;
class StationStore;
class SymbolView;
class ThemedLabel;

// The Live tab while this computer listens through the station: a notice about the connection,
// a card with the frequency, the station's reading of the signal, the I/Q recording control and
// the receiver controls, and the scope taking the rest of the height. Every change the listener
// publishes updates the widgets in place.
class RemoteListenPanel : public QWidget {
    Q_OBJECT

public:
    RemoteListenPanel(StationStore* store, RemoteListener* listener, QWidget* parent = nullptr);

    RemoteListener* listener() const { return m_listener; }
    QString noticeText() const;
    PillButton* listenAgainButton() const { return m_listenAgain; }
    QComboBox* modeBox() const { return m_mode; }
    DockSlider* widthSlider() const { return m_width; }
    DockSlider* squelchSlider() const { return m_squelch; }
    DockSlider* gainSlider() const { return m_gain; }
    DockSlider* volumeSlider() const { return m_volume; }
    QToolButton* recordButton() const { return m_record; }
    QToolButton* savedButton() const { return m_saved; }
    PillButton* stopIQButton() const { return m_stopIQ; }
    ThemedLabel* iqLabel() const { return m_iqTime; }
    SignalMeter* meter() const { return m_meter; }
    RemoteFrequency* frequency() const { return m_frequency; }
    RemoteScope* scope() const { return m_scope; }
    // Opens the file manager at the last saved I/Q recording.
    void revealSaved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitGaps();
    QWidget* buildNotice();
    QWidget* buildCard();
    QWidget* buildControls();
    QWidget* buildIQ();
    DockSlider* makeWidthSlider();
    void updateNotice();
    void updateReading();
    void updateControls();
    void updateIQ();

    StationStore* m_store;
    QPointer<RemoteListener> m_listener;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_card = nullptr;

    QWidget* m_notice = nullptr;
    BusySpinner* m_spinner = nullptr;
    SymbolView* m_noticeSymbol = nullptr;
    ThemedLabel* m_noticeText = nullptr;
    ThemedLabel* m_others = nullptr;
    ThemedLabel* m_kbps = nullptr;
    PillButton* m_listenAgain = nullptr;

    RemoteFrequency* m_frequency = nullptr;
    ThemedLabel* m_status = nullptr;
    SignalMeter* m_meter = nullptr;
    ThemedLabel* m_power = nullptr;

    QComboBox* m_mode = nullptr;
    QVBoxLayout* m_widthHolder = nullptr;
    DockSlider* m_width = nullptr;
    DockSlider* m_squelch = nullptr;
    DockSlider* m_gain = nullptr;
    DockSlider* m_volume = nullptr;

    QWidget* m_iqRunning = nullptr;
    ThemedLabel* m_iqTime = nullptr;
    PillButton* m_stopIQ = nullptr;
    QToolButton* m_saved = nullptr;
    QToolButton* m_record = nullptr;

    RemoteScope* m_scope = nullptr;
};
