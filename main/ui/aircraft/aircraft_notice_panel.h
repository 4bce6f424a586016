// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "ui/aircraft/aircraft_rules.h"

class EmptyState;

// The notice over the map while no aircraft has a position: an empty state on a rounded,
// nearly opaque panel, at most 340 x 200 pt.
class AircraftNoticePanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 340;
    static constexpr int kMaxHeight = 200;

    explicit AircraftNoticePanel(QWidget* parent = nullptr);
    void setNotice(const airrules::Notice& notice);
    EmptyState* emptyState() const { return m_state; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fitToContent();

    EmptyState* m_state = nullptr;
    QWidget* m_host;
};
