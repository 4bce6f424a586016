// SPDX-License-Identifier: MIT
#pragma once

// The home screen, "Near you": what is on the air now, the channels that keep coming back, the FM
// stations that come in clearly, and while all three are empty four bands to start with. Keeps no
// state of its own; everything is rebuilt from the engine and the log on each refresh.

#include <functional>

#include <QTimeZone>
#include <QWidget>

#include "core/scanner/scan_time.h"
#include "ui/shell/app_context.h"

class ActivityRefresh;
class ScreenHeader;
class QVBoxLayout;

class HomeScreen : public QWidget {
    Q_OBJECT

public:
    HomeScreen(const AppContext& context, QWidget* parent = nullptr, WallClock clock = &systemNow,
               QTimeZone zone = QTimeZone::systemTimeZone());

    void refresh();

    ScreenHeader* header() const { return m_header; }
    QWidget* section(const QString& title) const;
    QWidget* starter() const { return m_starter; }
    ActivityRefresh* refresher() const { return m_refresh; }

private:
    QWidget* makeSection(const QString& title, const QString& detail, const QString& link,
                         QWidget* content);
    QWidget* makeStarter();

    AppContext m_context;
    WallClock m_clock;
    QTimeZone m_zone;
    ScreenHeader* m_header;
    QWidget* m_column;
    QVBoxLayout* m_blocks;
    QWidget* m_body = nullptr;
    QWidget* m_starter = nullptr;
    QString m_shown;  // what the cards below the header were built from
    ActivityRefresh* m_refresh;
};
