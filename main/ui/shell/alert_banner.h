// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "ui/shell/alert_rules.h"

class ActivityLog;
class PillButton;
class QLabel;
class QToolButton;
class RadioEngine;

// The capsule over the top of the detail column that announces a watched channel coming on air,
// offers to listen and hides itself after eight seconds. Only changes of the log's last alert
// count: a new window starts hidden whatever the log holds.
class AlertBanner : public QWidget {
    Q_OBJECT

public:
    AlertBanner(RadioEngine* radio, ActivityLog* log, QWidget* parent = nullptr);

    const AlertTimeline& timeline() const { return m_timeline; }
    // Takes an alert as if the log had just published it.
    void take(const std::optional<ChannelActivity>& alert);
    // Centres the banner at the top of its parent.
    void place();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();
    void listen();

    RadioEngine* m_radio;
    ActivityLog* m_log;
    AlertTimeline m_timeline;
    QLabel* m_headline = nullptr;
    QLabel* m_band = nullptr;
    PillButton* m_listen = nullptr;
    QToolButton* m_close = nullptr;
};
