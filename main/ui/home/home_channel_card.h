// SPDX-License-Identifier: MIT
#pragma once

// One busy channel on the home screen: band, frequency, history, typical day with its busiest
// hour, a bell to watch it (a live dot while on air) and Listen; a double click listens too.

#include <QWidget>

#include "core/scanner/activity_records.h"
#include "ui/activity/activity_chart_rules.h"

class QAbstractButton;

class ChannelCard : public QWidget {
    Q_OBJECT

public:
    // `scanning`: nothing is on the air now unless a scan is hearing it.
    ChannelCard(const ChannelActivity& channel, const WeekProfile& hourly, Timestamp now,
                bool scanning, QWidget* parent = nullptr);

    bool isOnAir() const { return m_onAir; }
    QAbstractButton* bell() const { return m_bell; }
    QAbstractButton* listenButton() const { return m_listen; }

Q_SIGNALS:
    void listenRequested();
    void alertToggled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_onAir;
    bool m_hover = false;
    QAbstractButton* m_bell = nullptr;
    QAbstractButton* m_listen;
};
