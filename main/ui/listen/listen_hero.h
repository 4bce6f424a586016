// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/design/popover.h"

class FineTune;
class HeroFrequency;
class IconTile;
class QLayout;
class NowOnAir;
class NowOnAirLine;
class PowerButton;
class QPushButton;
class ReceptionStatus;
class SignalMeter;
class ThemedLabel;
class RadioEngine;

// The top of the Listen screen: the band, the big frequency with channel steps and typed entry,
// the mode badge, the signal meter and reception status, fine tuning in the sidebands, what the
// station sends over RDS, and the power button.
class ListenHero : public QWidget {
    Q_OBJECT

public:
    explicit ListenHero(RadioEngine& radio, QWidget* parent = nullptr);

    PowerButton* powerButton() const { return m_power; }
    ThemedLabel* powerCaption() const { return m_caption; }
    QPushButton* modeBadge() const { return m_badge; }
    HeroFrequency* frequency() const { return m_frequency; }
    ReceptionStatus* status() const { return m_status; }
    NowOnAir* nowOnAir() const { return m_onAir; }
    NowOnAirLine* nowOnAirLine() const { return m_onAirLine; }
    FineTune* fineTune() const { return m_fineTune; }
    ThemedLabel* headingName() const { return m_name; }
    Popover* modePopover() const { return m_modePopover; }
    // What the power button (and the space bar) does now: stop a replay, else start or stop
    // listening. Does nothing while the button is disabled.
    void pressPower();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The width the on-air card would get beside the tuning and power columns at their full
    // widths; the card is shown only when that holds its smallest width, else the line under
    // the hero shows what it would.
    int onAirRoom() const;
    void placeOnAir();
    void refreshHeading();
    void refreshPower();
    void refreshMode();
    void refreshLevels();
    void refreshRds();
    void toggleModePopover();

    RadioEngine& m_radio;
    IconTile* m_tile;
    ThemedLabel* m_name;
    ThemedLabel* m_subtitle;
    HeroFrequency* m_frequency;
    QPushButton* m_badge;
    SignalMeter* m_meter;
    ReceptionStatus* m_status;
    FineTune* m_fineTune;
    NowOnAir* m_onAir;
    QWidget* m_onAirSpacer;
    NowOnAirLine* m_onAirLine;
    QLayout* m_row = nullptr;
    bool m_onAirWanted = false;  // wide FM with a station name or radio text
    QLayout* m_tuning = nullptr;
    QLayout* m_powerColumn = nullptr;
    PowerButton* m_power;
    ThemedLabel* m_caption;
    QPointer<Popover> m_modePopover;
};
