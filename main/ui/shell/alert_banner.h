// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "ui/shell/alert_rules.h"

class ActivityLog;
class PillButton;
class QAbstractButton;
class QGraphicsOpacityEffect;
class QLabel;
class QToolButton;
class QVariantAnimation;
class RadioEngine;

// The capsule at the top of the detail column that announces a watched channel coming on air,
// offers to listen and hides itself after eight seconds. Only changes of the log's last alert
// count: a new window starts hidden whatever the log holds. It slides in from the top edge while
// fading in and leaves the same way, on a spring without overshoot; with animations off
// (RecordingDot::setAnimationsEnabled, SONDRELIX_SNAPSHOT) it comes and goes at once.
//
// It also says what StoreProblems::shared() reports (also what was reported before the window
// existed): a warning with the problem and, below it, what happens now, until it is closed;
// beside the headline, how many more wait.
class AlertBanner : public QWidget {
    Q_OBJECT

public:
    AlertBanner(RadioEngine* radio, ActivityLog* log, QWidget* parent = nullptr);

    const AlertTimeline& timeline() const { return m_timeline; }
    // Takes an alert as if the log had just published it.
    void take(const std::optional<ChannelActivity>& alert);
    // Centres the banner at the top of its parent, as far in as its motion has come.
    void place();
    // How far the banner has come in: 0 out of sight above the column, 1 in place.
    double appearance() const { return m_appearance; }
    // The height it takes at the top of the column, as far in as it has come (its gap above
    // included): the window keeps that much free above the screen, so the banner never lies
    // over a screen's header.
    int room() const { return m_room; }
    QAbstractButton* closeButton() const;
    // Whether a store problem is on display (and no channel alert).
    bool showsProblem() const;
    QString headlineText() const;
    QString detailText() const;
    // Says how many more store problems wait behind the one shown; empty when none do.
    QString waitingText() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void roomChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Symbol;

    void apply();
    void listen();
    void moveTo(double appearance);
    void takeProblems();

    RadioEngine* m_radio;
    ActivityLog* m_log;
    AlertTimeline m_timeline;
    Symbol* m_symbol = nullptr;
    QLabel* m_headline = nullptr;
    QLabel* m_band = nullptr;
    QLabel* m_detail = nullptr;
    QLabel* m_waiting = nullptr;
    PillButton* m_listen = nullptr;
    QToolButton* m_close = nullptr;
    QVariantAnimation* m_motion = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    double m_appearance = 0;
    int m_room = 0;
};
