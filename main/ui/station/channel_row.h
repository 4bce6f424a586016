// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "core/station/station_history.h"

class QToolButton;
class ElidedLabel;
class HourBars;
class ThemedLabel;

// One channel of a station's log: its star (the station alerts when a starred channel comes on
// air), frequency, band and number of calls, the hours it is used, and a listen button.
class ChannelRow : public QWidget {
    Q_OBJECT

public:
    explicit ChannelRow(const StationHistory::Channel& channel, QWidget* parent = nullptr);
    void setModel(const StationHistory::Channel& channel);
    const StationHistory::Channel& channel() const { return m_channel; }
    QToolButton* starButton() const { return m_star; }
    QToolButton* listenButton() const { return m_listen; }

Q_SIGNALS:
    void starToggled(double freq, bool starred);
    void listenRequested(double freq, const QString& mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StationHistory::Channel m_channel;
    QToolButton* m_star;
    ThemedLabel* m_freq;
    ElidedLabel* m_detail;
    HourBars* m_bars;
    QToolButton* m_listen;
};
