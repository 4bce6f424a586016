// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "core/station/station_alert.h"

class SymbolView;
class ThemedLabel;

// One alert a station raised: a symbol by its kind, the title, the body (wrapping) and its age.
class AlertRow : public QWidget {
    Q_OBJECT

public:
    explicit AlertRow(const StationAlert& alert, QWidget* parent = nullptr);
    void setModel(const StationAlert& alert);
    const StationAlert& alert() const { return m_alert; }
    QString symbol() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StationAlert m_alert;
    SymbolView* m_symbol;
    ThemedLabel* m_title;
    ThemedLabel* m_body;
    ThemedLabel* m_age;
};
