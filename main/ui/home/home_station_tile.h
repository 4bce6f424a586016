// SPDX-License-Identifier: MIT
#pragma once

// An FM broadcast station found by the scanner: the whole tile plays it.

#include <QAbstractButton>

#include "core/scanner/activity_records.h"

class HomeStationTile : public QAbstractButton {
    Q_OBJECT

public:
    HomeStationTile(const ActivityStation& station, bool playing, QWidget* parent = nullptr);
    bool isPlaying() const { return m_playing; }
    QString title() const { return m_title; }
    QString detail() const { return m_detail; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_playing;
    bool m_hover = false;
    double m_level;
    QString m_title;
    QString m_detail;
};
