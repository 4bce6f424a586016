// SPDX-License-Identifier: MIT
#pragma once

// The activity screen's leading card: when the scope is busiest in one sentence, its week heat
// map and legend, and its last 24 hours as a timeline with a caption.

#include <QTimeZone>
#include <QWidget>

#include "core/scanner/scan_time.h"
#include "ui/activity/activity_chart_rules.h"

class DayTimeline;
class EmptyState;
class HeatLegend;
class PillButton;
class QLabel;
class ThemedLabel;
class WeekHeatmap;

class ActivityPatternsCard : public QWidget {
    Q_OBJECT

public:
    struct Content {
        QString scopeTitle;
        QColor scopeColor;
        bool showWholeBand = false;
        WeekProfile profile;
        std::vector<Transmission> last24;
        std::vector<Transmission> stationsOnAir;  // drawn in the timeline, not counted as calls
        int stations = 0;  // broadcast stations of the scope heard in the last 24 hours
    };

    ActivityPatternsCard(WallClock clock, QTimeZone zone, QWidget* parent = nullptr);
    void setContent(Content content);

    PillButton* wholeBandButton() const { return m_wholeBand; }
    WeekHeatmap* heatmap() const { return m_heatmap; }
    QString sentence() const;
    QString caption() const;
    bool showsEmptyState() const;

Q_SIGNALS:
    void wholeBandClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeScope();

    ThemedLabel* m_title;
    ThemedLabel* m_scope;
    ThemedLabel* m_scopeBelow;
    PillButton* m_wholeBand;
    EmptyState* m_empty;
    QWidget* m_data;
    QLabel* m_sentence;
    WeekHeatmap* m_heatmap;
    HeatLegend* m_legend;
    ThemedLabel* m_caption;
    DayTimeline* m_timeline;
};
