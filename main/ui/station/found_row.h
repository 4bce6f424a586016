// SPDX-License-Identifier: MIT
#pragma once

#include "core/station/station_store.h"
#include "ui/design/buttons.h"

// A station found on the network, as a button in the add-station list: the radio symbol, its
// name over "host:port · Station version", and a chevron. Disabled until the station's address
// is known.
class FoundRow : public DesignButton {
    Q_OBJECT

public:
    explicit FoundRow(const StationStore::Found& found, QWidget* parent = nullptr);
    void setFound(const StationStore::Found& found);
    const StationStore::Found& found() const { return m_found; }
    void setDivider(bool divider);
    QSize sizeHint() const override;
    QPainterPath shape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StationStore::Found m_found;
    bool m_divider = true;
};
