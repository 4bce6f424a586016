// SPDX-License-Identifier: MIT
#pragma once

// The Activity screen: for all bands, one band or one channel, when it transmits across the week
// and in the last 24 hours, beside the list of busy and watched channels. Keeps only view state
// (band, selection, sort); everything shown is worked out again on each refresh.

#include <optional>

#include <QTimeZone>
#include <QWidget>

#include "core/scanner/scan_time.h"
#include "ui/activity/activity_rules.h"
#include "ui/shell/app_context.h"

class ActivityChannelList;
class ActivityPatternsCard;
class ActivityRefresh;
class Chip;
class FlowRow;
class ScreenHeader;
class Scroll;
class SplitColumns;

class ActivityScreen : public QWidget {
    Q_OBJECT

public:
    ActivityScreen(const AppContext& context, QWidget* parent = nullptr,
                   WallClock clock = &systemNow, QTimeZone zone = QTimeZone::systemTimeZone());

    // Rebuilds everything from the shared objects now (normally folded into one per loop turn).
    void refresh();

    std::optional<QString> band() const { return m_band; }
    std::optional<double> selected() const { return m_selected; }
    ActivitySort sort() const { return m_sort; }
    void chooseBand(std::optional<QString> band);
    void selectChannel(double frequency);

    ScreenHeader* header() const { return m_header; }
    ActivityPatternsCard* patterns() const { return m_patterns; }
    ActivityChannelList* list() const { return m_list; }
    ActivityRefresh* refresher() const { return m_refresh; }
    QList<Chip*> chips() const;

    // The cards under the header, which scroll as one.
    Scroll* body() const { return m_body; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildChips();
    // Side by side the patterns card takes the height in view (or its own, where that is more)
    // and the list card that or the height of all its rows, the body scrolling them when they
    // are taller than the view; the heat map does not grow with a long list. Stacked, each takes
    // its own height and the body scrolls.
    void placeCards();

    AppContext m_context;
    WallClock m_clock;
    QTimeZone m_zone;
    std::optional<QString> m_band;
    std::optional<double> m_selected;
    ActivitySort m_sort = ActivitySort::busiest;

    ScreenHeader* m_header;
    QWidget* m_chipBox;
    FlowRow* m_chipRow;
    QStringList m_chipIds;
    ActivityPatternsCard* m_patterns;
    ActivityChannelList* m_list;
    QWidget* m_patternsCard;
    QWidget* m_columns;
    SplitColumns* m_split;
    Scroll* m_body;
    ActivityRefresh* m_refresh;
};
