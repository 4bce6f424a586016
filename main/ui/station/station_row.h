// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "ui/station/station_overview_rules.h"

class ElidedLabel;
class LiveDot;
class PillButton;
class ThemedLabel;

// One channel a station heard: the frequency over "band · detail", a live dot, when it was heard
// and a Listen button; a hairline under it unless it is the last row. setModel() updates the row
// in place, so a poll never rebuilds the list.
class StationRow : public QWidget {
    Q_OBJECT

public:
    explicit StationRow(const StationRowModel& model, QWidget* parent = nullptr);
    void setModel(const StationRowModel& model);
    const StationRowModel& model() const { return m_model; }
    PillButton* listenButton() const { return m_listen; }
    QString lineText() const;

Q_SIGNALS:
    void listenRequested(double freq, const QString& mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StationRowModel m_model;
    ThemedLabel* m_freq;
    ElidedLabel* m_line;
    LiveDot* m_dot;
    ThemedLabel* m_trailing;
    PillButton* m_listen;
};
