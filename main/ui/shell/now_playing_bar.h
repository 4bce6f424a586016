// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

#include "core/radio/activity.h"
#include "ui/shell/app_context.h"

class QHBoxLayout;
class QTimer;
class RadioEngine;

// The strip along the bottom of the window, on every screen: what the radio is doing (idle,
// listening or replaying, scanning, watching aircraft), a way to the screen that belongs to it,
// notes for a running recording and dropped samples, and a stop button. Rebuilt when the
// activity changes; the texts follow the engine between rebuilds.
class NowPlayingBar : public QWidget {
    Q_OBJECT

public:
    // `current` tells which screen the window shows (for the open button's tooltip).
    NowPlayingBar(const AppContext& context, std::function<Screen()> current = {},
                  QWidget* parent = nullptr);
    void setCurrentScreen(std::function<Screen()> current) {
        m_current = std::move(current);
        refresh();
    }
    Activity layoutActivity() const;
    // Every text shown now, for tests.
    QStringList texts() const;
    // The timer that ends a passing note ("Replay finished"); running while one shows.
    QTimer* passingNoteTimer() const { return m_noteTimer; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // One builder per activity: the row's widgets and the refresher that keeps their texts.
    void rebuild();
    void buildIdle(QHBoxLayout* row);
    void buildListening(QHBoxLayout* row, bool replay);
    void buildScanning(QHBoxLayout* row);
    void buildAircraft(QHBoxLayout* row);
    void refresh();
    QWidget* openButton(const Screen& target, QWidget* label);
    QWidget* stopButton(const QString& tip);
    void addNotes();

    AppContext m_context;
    RadioEngine& m_radio;
    std::function<Screen()> m_current;
    QWidget* m_row = nullptr;
    // The idle row's dot, painted by the bar (the row's widgets paint nothing there).
    QPointer<QWidget> m_idleDot;
    int m_activity = -1;
    std::vector<std::function<void()>> m_refreshers;
    QTimer* m_noteTimer;
    QString m_lastStatus;
    bool m_noteOver = false;  // the passing note now in the engine's status has had its time
};
