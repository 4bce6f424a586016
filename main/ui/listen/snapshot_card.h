// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QWidget>

class RadioEngine;

// The picture a snapshot saves (never shown on screen): the title, mode, span and date over the
// spectrum (240 pt), a rule and the waterfall (360 pt), then the radio text and the program's
// name and version. 1200 pt wide, always dark, with no controls or gestures.
class SnapshotCard : public QWidget {
    Q_OBJECT

public:
    SnapshotCard(RadioEngine& radio, const QDateTime& when, QWidget* parent = nullptr);
    // Lays the card out at its own size and renders it at `dpr` device pixels per point.
    QImage render(double dpr);
};
