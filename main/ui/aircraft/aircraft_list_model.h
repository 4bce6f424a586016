// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QVariant>

#include "core/signal/aircraft_tracker.h"
#include "ui/scanner/scanner_keyed_list_model.h"

// The rows of the aircraft list, keyed by ICAO address and updated in place, with the screen's
// selection (which may name an aircraft that is not listed at the moment).
class AircraftListModel : public KeyedListModel<Aircraft, uint32_t> {
public:
    explicit AircraftListModel(QObject* parent = nullptr);

    void setSelected(std::optional<uint32_t> icao);
    std::optional<uint32_t> selected() const { return m_selected; }

    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::optional<uint32_t> m_selected;
};
